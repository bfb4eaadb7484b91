/*
 * Implements the registry calls on top of a store of keys that ReadRegistry and ChangeRegistry
 * hand to a callback. A handle holds just a path and an access mask, so a call first copies these
 * out with Resolve, checks the access, and then looks the path up again in the store. ReadKey and
 * ChangeKey wrap this sequence for calls that work on an existing key; RegCreateKeyExA does it by
 * hand because its access check depends on whether the key exists. Callbacks that modify the store
 * set changed. Open handles are shared between threads through one set guarded by handlesLock.
 */
#include "platform/Registry.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "platform/ErrorCodes.h"
#include "platform/RegistryTransaction.h"

using tarnwick::platform::ChangeRegistry;
using tarnwick::platform::ReadRegistry;
using tarnwick::platform::RegistryKey;
using tarnwick::platform::RegistryStore;
using tarnwick::platform::RegistryValue;

// An open key: the key's full path and the access it was opened with.
struct HKEY__ {
  // Full path from the root's name on, such as HKEY_CURRENT_USER\Software. No pointer into the
  // store is kept, so a handle works again if its key is deleted and then created anew under the
  // same path.
  std::string path;
  // Already expanded by GrantedAccess, so the checks need to test specific rights only.
  REGSAM access;
};

namespace {

std::mutex handlesLock;
// Built on first use, so a registry call made during startup finds a constructed set whatever the
// order of initialization.
std::set<HKEY>& Handles() {
  static std::set<HKEY> handles;
  return handles;
}

// A copy of what a handle holds, so that handlesLock need not be held while the registry is read
// or changed.
struct Resolved {
  std::string path;
  REGSAM access = 0;
};

// Turns generic rights into the specific ones that later checks test, and drops bits it does not
// know. GENERIC_READ, for example, becomes KEY_READ, which includes KEY_QUERY_VALUE and
// KEY_ENUMERATE_SUB_KEYS. MAXIMUM_ALLOWED grants everything in KEY_ALL_ACCESS, as no permissions
// are kept per key here.
REGSAM GrantedAccess(REGSAM desired) {
  REGSAM granted = desired & (KEY_ALL_ACCESS | KEY_WOW64_32KEY | KEY_WOW64_64KEY);
  if (desired & (GENERIC_ALL | MAXIMUM_ALLOWED)) granted |= KEY_ALL_ACCESS;
  if (desired & GENERIC_READ) granted |= KEY_READ;
  if (desired & GENERIC_WRITE) granted |= KEY_WRITE;
  if (desired & GENERIC_EXECUTE) granted |= KEY_EXECUTE;
  return granted;
}

DWORD Resolve(HKEY key, Resolved& out) {
  // The roots are fixed values, not pointers to an HKEY__, so they must be handled before anything
  // dereferences the handle. They carry full access.
  if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) {
    out.path = key == HKEY_CLASSES_ROOT   ? "HKEY_CLASSES_ROOT"
               : key == HKEY_CURRENT_USER ? "HKEY_CURRENT_USER"
                                          : "HKEY_LOCAL_MACHINE";
    out.access = KEY_ALL_ACCESS;
    return ERROR_SUCCESS;
  }
  const std::lock_guard hold(handlesLock);
  // The set is searched by pointer value before the handle is read, so a closed or made-up handle
  // is rejected without being dereferenced. The lock stays held during the copy, which keeps
  // RegCloseKey from deleting the handle meanwhile.
  if (Handles().count(key) == 0) return ERROR_INVALID_HANDLE;
  out.path = key->path;
  out.access = key->access;
  return ERROR_SUCCESS;
}

// base joined with the components of subKey; empty components are skipped. Key names may
// not hold control characters, which would break the registry's text lines.
DWORD Join(const std::string& base, LPCSTR subKey, std::string& out) {
  out = base;
  // A null subkey means the base key itself, as does one made up only of backslashes.
  if (subKey == nullptr) return ERROR_SUCCESS;
  for (std::string_view rest = subKey; !rest.empty();) {
    const size_t end = std::min(rest.find('\\'), rest.size());
    const std::string_view part = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (part.empty()) continue;
    // The cast matters where char is signed: bytes from 0x80 up would be negative and would be
    // refused as control characters.
    if (std::any_of(part.begin(), part.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
      return ERROR_INVALID_PARAMETER;
    }
    out += '\\';
    out += part;
  }
  return ERROR_SUCCESS;
}

HKEY NewHandle(std::string path, REGSAM access) {
  // The unique_ptr owns the handle until the set has taken it, so a failed insertion leaks
  // nothing.
  auto key = std::make_unique<HKEY__>(HKEY__{std::move(path), GrantedAccess(access)});
  const std::lock_guard hold(handlesLock);
  Handles().insert(key.get());
  return key.release();
}

// Runs read on the handle's key, checking the access a call needs.
template <typename Read>
DWORD ReadKey(HKEY key, REGSAM needed, Read read) {
  Resolved handle;
  const DWORD result = Resolve(key, handle);
  if (result != ERROR_SUCCESS) return result;
  // All needed bits must be present, not just one of them; a needed mask of 0 accepts any open
  // handle. This comes before the lookup, so missing access is reported even when the key has been
  // deleted.
  if ((handle.access & needed) != needed) return ERROR_ACCESS_DENIED;
  return ReadRegistry([&](RegistryStore& store) -> DWORD {
    RegistryKey* found = store.Find(handle.path);
    if (found == nullptr) return ERROR_KEY_DELETED;
    return read(store, *found);
  });
}

// Runs change on the handle's key inside a registry change.
template <typename Change>
DWORD ChangeKey(HKEY key, REGSAM needed, Change change) {
  Resolved handle;
  const DWORD result = Resolve(key, handle);
  if (result != ERROR_SUCCESS) return result;
  if ((handle.access & needed) != needed) return ERROR_ACCESS_DENIED;
  // The callback also receives the handle's path, from which the delete calls build the paths
  // below it.
  return ChangeRegistry([&](RegistryStore& store, bool& changed) -> DWORD {
    RegistryKey* found = store.Find(handle.path);
    if (found == nullptr) return ERROR_KEY_DELETED;
    return change(store, *found, handle.path, changed);
  });
}

// A null name and an empty one both select the default value, which is stored under the empty
// name.
std::string_view ValueName(LPCSTR name) { return name != nullptr ? std::string_view(name) : std::string_view(); }

// Copies text and its terminator into a buffer of *length characters; *length becomes the
// text's length.
DWORD CopyName(const std::string& text, LPSTR buffer, LPDWORD length) {
  // The length passed in counts the terminator, the one passed back does not: "abc" needs 4 and
  // returns 3. When the buffer is too small, both it and the length stay as they were.
  if (*length <= text.size()) return ERROR_MORE_DATA;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  *length = static_cast<DWORD>(text.size());
  return ERROR_SUCCESS;
}

// Serves both size queries and reads. A null data pointer with a size pointer just returns the
// size. For a value of 4 bytes and a buffer of 2, the size becomes 4, nothing is copied and the
// result is ERROR_MORE_DATA; the type has been set by then.
DWORD CopyData(const RegistryValue& value, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  if (type != nullptr) *type = value.type;
  if (dataSize == nullptr) return ERROR_SUCCESS;
  const auto size = static_cast<DWORD>(value.data.size());
  if (data != nullptr && *dataSize < size) {
    *dataSize = size;
    return ERROR_MORE_DATA;
  }
  if (data != nullptr) std::copy(value.data.begin(), value.data.end(), data);
  *dataSize = size;
  return ERROR_SUCCESS;
}

// Nothing may leave the API as an exception; the only one possible is a failed allocation.
template <typename Body>
LSTATUS Guarded(Body body) noexcept {
  try {
    return static_cast<LSTATUS>(body());
  } catch (...) {
    return static_cast<LSTATUS>(ERROR_NOT_ENOUGH_MEMORY);
  }
}

}  // namespace

LSTATUS WINAPI RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                               REGSAM desired, LPSECURITY_ATTRIBUTES security, PHKEY result,
                               LPDWORD disposition) {
  return Guarded([&]() -> LSTATUS {
    if (result == nullptr || subKey == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Resolved handle;
    DWORD status = Resolve(key, handle);
    std::string path;
    if (status == ERROR_SUCCESS) status = Join(handle.path, subKey, path);
    if (status != ERROR_SUCCESS) return static_cast<LSTATUS>(status);
    bool created = false;
    status = ChangeRegistry([&](RegistryStore& store, bool& changed) -> DWORD {
      // The parent is looked up inside the change, so this check and the creation work on the same
      // state of the registry.
      if (store.Find(handle.path) == nullptr) return ERROR_KEY_DELETED;
      // An existing key is opened without KEY_CREATE_SUB_KEY on the parent handle. Both created
      // and changed stay false, so the disposition reports an opened key.
      if (store.Find(path) != nullptr) return ERROR_SUCCESS;
      if (!(handle.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
      store.Create(path, created);
      changed = true;
      return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS) return static_cast<LSTATUS>(status);
    if (disposition != nullptr) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(std::move(path), desired);
    return ERROR_SUCCESS;
  });
}

LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result) {
  return Guarded([&]() -> LSTATUS {
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::string path;
    // Opening needs no particular right on the parent handle. A null or empty subkey opens the
    // same key again, which is how a caller gets a second handle with different access.
    const DWORD status = ReadKey(key, 0, [&](RegistryStore& store, RegistryKey& base) -> DWORD {
      // Starts from the path stored in the key found, not from the handle's own text.
      const DWORD joined = Join(base.path, subKey, path);
      if (joined != ERROR_SUCCESS) return joined;
      return store.Find(path) != nullptr ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
    if (status != ERROR_SUCCESS) return static_cast<LSTATUS>(status);
    *result = NewHandle(std::move(path), desired);
    return ERROR_SUCCESS;
  });
}

LSTATUS WINAPI RegCloseKey(HKEY key) {
  // The roots are never in the set of handles, so closing one succeeds and changes nothing.
  if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
  {
    const std::lock_guard hold(handlesLock);
    // Only the thread whose erase succeeds goes on to delete, so two threads closing the same
    // handle cannot free it twice. The deletion can follow outside the lock because Resolve no
    // longer finds the handle.
    if (Handles().erase(key) == 0) return ERROR_INVALID_HANDLE;
  }
  delete key;
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                LPDWORD dataSize) {
  return Guarded([&]() -> LSTATUS {
    // A buffer without a size is refused, since its capacity would be unknown. Leaving out both
    // asks just for the type, or whether the value exists.
    if (reserved != nullptr || (data != nullptr && dataSize == nullptr)) return ERROR_INVALID_PARAMETER;
    return static_cast<LSTATUS>(ReadKey(key, KEY_QUERY_VALUE, [&](RegistryStore&, RegistryKey& found) -> DWORD {
      const RegistryValue* value = found.FindValue(ValueName(valueName));
      if (value == nullptr) return ERROR_FILE_NOT_FOUND;
      return CopyData(*value, type, data, dataSize);
    }));
  });
}

LSTATUS WINAPI RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                              DWORD dataSize) {
  return Guarded([&]() -> LSTATUS {
    if (data == nullptr && dataSize != 0) return ERROR_INVALID_PARAMETER;
    RegistryValue value{std::string(ValueName(valueName)), type, {}};
    // The bytes are taken as given whatever the type: no terminator is added to a string. Null
    // data with size 0 stores an empty value.
    if (data != nullptr) value.data.assign(data, data + dataSize);
    return static_cast<LSTATUS>(
        ChangeKey(key, KEY_SET_VALUE, [&](RegistryStore&, RegistryKey& found, const std::string&, bool& changed) {
          // An existing value is overwritten in place, so it keeps its position in the enumeration
          // and the spelling of its name. A new one goes to the end, which makes the enumeration
          // follow the order of creation.
          if (RegistryValue* existing = found.FindValue(value.name)) {
            existing->type = value.type;
            existing->data = std::move(value.data);
          } else {
            found.values.push_back(std::move(value));
          }
          changed = true;
          return ERROR_SUCCESS;
        }));
  });
}

LSTATUS WINAPI RegDeleteValueA(HKEY key, LPCSTR valueName) {
  return Guarded([&]() -> LSTATUS {
    return static_cast<LSTATUS>(
        ChangeKey(key, KEY_SET_VALUE, [&](RegistryStore&, RegistryKey& found, const std::string&, bool& changed) {
          const RegistryValue* value = found.FindValue(ValueName(valueName));
          if (value == nullptr) return ERROR_FILE_NOT_FOUND;
          // The pointer's distance from the start of the vector is the value's index, which gives
          // the iterator to erase. The pointer must not be used afterwards.
          found.values.erase(found.values.begin() + (value - found.values.data()));
          changed = true;
          return ERROR_SUCCESS;
        }));
  });
}

LSTATUS WINAPI RegDeleteKeyA(HKEY key, LPCSTR subKey) {
  return Guarded([&]() -> LSTATUS {
    if (subKey == nullptr) return ERROR_INVALID_PARAMETER;
    return static_cast<LSTATUS>(
        ChangeKey(key, 0, [&](RegistryStore& store, RegistryKey&, const std::string& base, bool& changed) {
          std::string path;
          const DWORD joined = Join(base, subKey, path);
          if (joined != ERROR_SUCCESS) return joined;
          if (store.Find(path) == nullptr) return ERROR_FILE_NOT_FOUND;
          // Roots are permanent, and a key with subkeys has to go through RegDeleteTreeA.
          if (RegistryStore::IsRootPath(path) || !store.SubkeyNames(path).empty()) return ERROR_ACCESS_DENIED;
          store.EraseBelow(path, true);
          changed = true;
          return ERROR_SUCCESS;
        }));
  });
}

LSTATUS WINAPI RegDeleteTreeA(HKEY key, LPCSTR subKey) {
  return Guarded([&]() -> LSTATUS {
    // The handle needs all three rights, even if the tree turns out to be empty.
    constexpr REGSAM needed = DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE;
    return static_cast<LSTATUS>(
        ChangeKey(key, needed, [&](RegistryStore& store, RegistryKey& found, const std::string& base, bool& changed) {
          if (subKey == nullptr) {
            // EraseBelow with false leaves the key itself in place, so its values have to be
            // cleared separately.
            found.values.clear();
            store.EraseBelow(base, false);
            changed = true;
            return ERROR_SUCCESS;
          }
          std::string path;
          const DWORD joined = Join(base, subKey, path);
          if (joined != ERROR_SUCCESS) return joined;
          if (store.Find(path) == nullptr) return ERROR_FILE_NOT_FOUND;
          // An empty subkey on a root handle ends up here and is refused, whereas a null one takes
          // the branch above and empties the root.
          if (RegistryStore::IsRootPath(path)) return ERROR_ACCESS_DENIED;
          store.EraseBelow(path, true);
          changed = true;
          return ERROR_SUCCESS;
        }));
  });
}

LSTATUS WINAPI RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved,
                             LPSTR keyClass, LPDWORD classLength, PFILETIME lastWriteTime) {
  return Guarded([&]() -> LSTATUS {
    if (name == nullptr || nameLength == nullptr || reserved != nullptr) return ERROR_INVALID_PARAMETER;
    const DWORD status =
        ReadKey(key, KEY_ENUMERATE_SUB_KEYS, [&](RegistryStore& store, RegistryKey& found) -> DWORD {
          // The list is built anew on each call, so an index is good only while the subkeys stay
          // the same. A caller that deletes while enumerating should keep asking for index 0 or go
          // from the last to the first.
          const std::vector<std::string> names = store.SubkeyNames(found.path);
          if (index >= names.size()) return ERROR_NO_MORE_ITEMS;
          return CopyName(names[index], name, nameLength);
        });
    if (status != ERROR_SUCCESS) return static_cast<LSTATUS>(status);
    // Keys have no class and no recorded write time here.
    if (keyClass != nullptr && classLength != nullptr && *classLength > 0) {
      keyClass[0] = '\0';
      *classLength = 0;
    }
    if (lastWriteTime != nullptr) *lastWriteTime = FILETIME{};
    return ERROR_SUCCESS;
  });
}

LSTATUS WINAPI RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameLength,
                             LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  return Guarded([&]() -> LSTATUS {
    if (valueName == nullptr || valueNameLength == nullptr || reserved != nullptr ||
        (data != nullptr && dataSize == nullptr)) {
      return ERROR_INVALID_PARAMETER;
    }
    return static_cast<LSTATUS>(ReadKey(key, KEY_QUERY_VALUE, [&](RegistryStore&, RegistryKey& found) -> DWORD {
      if (index >= found.values.size()) return ERROR_NO_MORE_ITEMS;
      // The index is the position in the vector, so deleting a value moves the later ones down by
      // one.
      const RegistryValue& value = found.values[index];
      const DWORD copied = CopyName(value.name, valueName, valueNameLength);
      // The name goes first: if it does not fit, type, data and data size are left untouched.
      if (copied != ERROR_SUCCESS) return copied;
      return CopyData(value, type, data, dataSize);
    }));
  });
}
