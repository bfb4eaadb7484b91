#pragma once
// A registry transaction: the registry changes that the calling thread makes while one lives
// become one change, which other threads and processes see whole or not at all, and for
// which they wait rather than fail. Commit writes the changes; a transaction destroyed
// without Commit leaves the registry as it was. A transaction opened while the thread already
// has one joins it: its Commit writes nothing, and the outer one decides.
//
// With the system's own registry (Windows) each call stands alone and this is nothing.

#include "platform/ErrorCodes.h"
#include "platform/Types.h"

#if defined(_WIN32)

namespace tarnwick::platform {

class RegistryTransaction {
 public:
  DWORD Commit() { return ERROR_SUCCESS; }
};

}  // namespace tarnwick::platform

#else

#include <functional>
#include <memory>

#include "platform/RegistryStore.h"

namespace tarnwick::platform {

class RegistryTransaction {
 public:
  // Waits for the registry's lock and reads the registry. A registry that cannot be read
  // makes every call inside fail as Commit then does. May throw std::bad_alloc.
  RegistryTransaction();
  RegistryTransaction(const RegistryTransaction&) = delete;
  RegistryTransaction& operator=(const RegistryTransaction&) = delete;
  ~RegistryTransaction();

  // Writes the registry once, when anything changed, and lets go of the lock; ERROR_SUCCESS
  // or why the registry could not be read or written.
  DWORD Commit();

  struct Open;

 private:
  std::unique_ptr<Open> open_;  // null once committed, and for a joined transaction
};

// How the registry functions reach the registry: inside the thread's transaction, or on
// their own under the same lock.

// Runs read on the registry as it stands.
DWORD ReadRegistry(const std::function<DWORD(RegistryStore& store)>& read);

// Runs change on the registry, and keeps what it did when it succeeds and says it changed
// something; a call outside a transaction is a transaction of its own.
using RegistryChange = std::function<DWORD(RegistryStore& store, bool& changed)>;
DWORD ChangeRegistry(const RegistryChange& change);

}  // namespace tarnwick::platform

#endif
