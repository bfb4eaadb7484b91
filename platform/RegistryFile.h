#pragma once
// The registry's text file: where it lives, the lock that orders its readers and writers,
// reading it and writing it back.

#include <string>

#include "platform/RegistryStore.h"

namespace tarnwick::platform {

// TARNWICK_REGISTRY when set and not empty, else the per-user default.
std::string RegistryFilePath();
// Makes the folders of the per-user default path that are missing, when that is the path.
void MakeDefaultRegistryFolders();

// What was wrong with the registry file when this thread's last registry call read or wrote
// it: the file, the line of a malformed one, and the reason, as in
// "/home/me/.config/tarnwick/registry.txt:12: malformed line". Empty when that call found
// nothing wrong. The registry functions return only their error codes; a host shows this
// beside them.
std::string RegistryFileProblem();

// The file that path names once symbolic links are followed; it need not exist.
DWORD ResolveRegistryFile(const std::string& path, std::string& target);

// A lock on the file beside the registry (its name with ".lock"; the registry itself is
// replaced by every write): shared for readers, exclusive for a writer. Lock waits for
// others to let go; it fails only when the lock file cannot be opened.
class RegistryFileLock {
 public:
  enum class Mode { kShared, kExclusive };

  RegistryFileLock() = default;
  RegistryFileLock(const RegistryFileLock&) = delete;
  RegistryFileLock& operator=(const RegistryFileLock&) = delete;
  ~RegistryFileLock();

  DWORD Lock(const std::string& target, Mode mode);

 private:
  int fd_ = -1;
};

// Reads the registry at path into store; a missing file is an empty registry.
DWORD ReadRegistryFile(const std::string& path, RegistryStore& store);

// Writes store to target, a path already resolved. It writes only a file that the caller
// could write in place, and keeps that file's owner and permissions: the new text goes
// through a temporary file and a rename, or, when the temporary file cannot be given the
// old one's owner, over the old text in place.
DWORD WriteRegistryFile(const std::string& target, const RegistryStore& store);

}  // namespace tarnwick::platform
