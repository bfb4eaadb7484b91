#include "platform/RegistryTransaction.h"

#include <string>

#include "platform/RegistryFile.h"

namespace tarnwick::platform {

// The lock (which also keeps out the process's other threads: each transaction opens the
// lock file itself), and the registry as read, changed in memory until the commit.
struct RegistryTransaction::Open {
  std::string target;
  RegistryFileLock lock;
  RegistryStore store;
  DWORD status = ERROR_SUCCESS;
  bool changed = false;
};

namespace {

thread_local RegistryTransaction::Open* active = nullptr;

}  // namespace

RegistryTransaction::RegistryTransaction() {
  if (active != nullptr) return;
  auto open = std::make_unique<Open>();
  MakeDefaultRegistryFolders();
  const std::string path = RegistryFilePath();
  open->status = ResolveRegistryFile(path, open->target);
  if (open->status == ERROR_SUCCESS) open->status = open->lock.Lock(open->target, RegistryFileLock::Mode::kExclusive);
  if (open->status == ERROR_SUCCESS) open->status = ReadRegistryFile(path, open->store);
  open_ = std::move(open);
  active = open_.get();
}

RegistryTransaction::~RegistryTransaction() {
  if (open_ != nullptr) active = nullptr;
}

DWORD RegistryTransaction::Commit() {
  if (open_ == nullptr) return active != nullptr ? active->status : ERROR_SUCCESS;
  DWORD result = open_->status;
  if (result == ERROR_SUCCESS && open_->changed) result = WriteRegistryFile(open_->target, open_->store);
  active = nullptr;
  open_.reset();
  return result;
}

DWORD ReadRegistry(const std::function<DWORD(RegistryStore& store)>& read) {
  if (active != nullptr) return active->status == ERROR_SUCCESS ? read(active->store) : active->status;
  const std::string path = RegistryFilePath();
  std::string target;
  // A reader that cannot lock still reads: writers replace the file whole but for the rare
  // write in place, which an unlocked reader may then see half done.
  RegistryFileLock lock;
  if (ResolveRegistryFile(path, target) == ERROR_SUCCESS) lock.Lock(target, RegistryFileLock::Mode::kShared);
  RegistryStore store;
  const DWORD result = ReadRegistryFile(path, store);
  return result == ERROR_SUCCESS ? read(store) : result;
}

DWORD ChangeRegistry(const RegistryChange& change) {
  if (active == nullptr) {
    RegistryTransaction transaction;
    const DWORD result = ChangeRegistry(change);
    return result == ERROR_SUCCESS ? transaction.Commit() : result;
  }
  if (active->status != ERROR_SUCCESS) return active->status;
  bool changed = false;
  const DWORD result = change(active->store, changed);
  if (result == ERROR_SUCCESS && changed) active->changed = true;
  return result;
}

}  // namespace tarnwick::platform
