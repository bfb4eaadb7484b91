/*
 * Keeps one process-wide list of resources behind a mutex. RegisterResources fills it,
 * FindResourceW searches it and hands out an entry's address as the handle, and the load and size
 * calls read straight through that handle. LoadStringW is built on the same search. Entries are
 * replaced in place and not removed here, so a handle keeps pointing at a live entry.
 */
#include "platform/Resources.h"

#include <algorithm>
#include <list>
#include <mutex>
#include <string>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/Module.h"

// A registered resource; its address is the HRSRC.
struct HRSRC__ {
  HMODULE module;
  std::u16string type;  // an integer identifier is kept as "#<id>"
  std::u16string name;
  const void* data;
  DWORD size;
};

namespace {

std::mutex resourcesLock;
// A list, so that handles stay valid as resources are added.
std::list<HRSRC__>& Resources() {
  // Built on first use, so a module registering during its own static initialisation finds the
  // list ready.
  static std::list<HRSRC__> resources;
  return resources;
}

// Identifier 6 and the string "#6" give the same key, and "Menu" becomes "MENU". Only a to z are
// changed.
std::u16string Key(LPCWSTR name) {
  if (IS_INTRESOURCE(name)) {
    std::u16string key = u"#";
    for (const char c : std::to_string(reinterpret_cast<ULONG_PTR>(name))) key += static_cast<char16_t>(c);
    return key;
  }
  std::u16string key(name);
  std::transform(key.begin(), key.end(), key.begin(),
                 [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; });
  return key;
}

// Used when registering and when searching, so a null module and the executable's own handle match
// the same entries.
HMODULE ModuleOrExecutable(HMODULE module) {
  if (module == nullptr) GetModuleHandleExA(0, nullptr, &module);
  return module;
}

}  // namespace

// Identifier 0 is a null pointer and is refused as such, so LoadStringW finds nothing for id 0.
HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  if (name == nullptr || type == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Building the keys allocates; an exception becomes an error code rather than leaving a C-style
  // call.
  try {
    module = ModuleOrExecutable(module);
    const std::u16string typeKey = Key(type);
    const std::u16string nameKey = Key(name);
    const std::lock_guard hold(resourcesLock);
    bool typeSeen = false;
    for (HRSRC__& resource : Resources()) {
      if (resource.module != module || resource.type != typeKey) continue;
      typeSeen = true;
      if (resource.name == nameKey) return &resource;
    }
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

// The module is not needed: the entry carries its data pointer, which itself serves as the loaded
// handle.
HGLOBAL WINAPI LoadResource(HMODULE, HRSRC resource) {
  if (resource == nullptr) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return const_cast<void*>(resource->data);
}

LPVOID WINAPI LockResource(HGLOBAL loaded) { return loaded; }

DWORD WINAPI SizeofResource(HMODULE, HRSRC resource) { return resource != nullptr ? resource->size : 0; }

int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int capacity) {
  // A larger id would be cut by the WORD cast: 0x10005 would look up string 5.
  if (buffer == nullptr || capacity < 0 || id > 0xFFFF) return 0;
  const HRSRC resource = FindResourceW(instance, MAKEINTRESOURCEW(static_cast<WORD>(id)), RT_STRING);
  if (resource == nullptr) return 0;
  const auto* text = static_cast<const WCHAR*>(resource->data);
  const int length = static_cast<int>(resource->size / sizeof(WCHAR));
  // Here buffer is really the address of a pointer. The text may lack a terminator, so the
  // returned length is its only bound.
  if (capacity == 0) {
    *reinterpret_cast<const WCHAR**>(buffer) = text;
    return length;
  }
  // Five characters into a capacity of 4 copies 3 and puts the terminator at index 3; a capacity
  // of 1 writes the terminator alone.
  const int copied = std::min(length, capacity - 1);
  std::copy(text, text + copied, buffer);
  buffer[copied] = 0;
  return copied;
}

namespace tarnwick::platform {

// Names and types are copied into keys, but data stays a pointer to the caller's bytes. On failure
// the entries already added remain.
BOOL RegisterResources(HMODULE module, const ResourceEntry* entries, UINT count) {
  if (entries == nullptr && count != 0) return FALSE;
  try {
    module = ModuleOrExecutable(module);
    const std::lock_guard hold(resourcesLock);
    for (UINT i = 0; i < count; ++i) {
      HRSRC__ entry{module, Key(entries[i].type), Key(entries[i].name), entries[i].data, entries[i].size};
      auto& resources = Resources();
      // Overwriting the match keeps its address, so a handle found earlier now shows the new data.
      const auto same = std::find_if(resources.begin(), resources.end(), [&](const HRSRC__& r) {
        return r.module == entry.module && r.type == entry.type && r.name == entry.name;
      });
      if (same != resources.end()) {
        *same = std::move(entry);
      } else {
        resources.push_back(std::move(entry));
      }
    }
    return TRUE;
  } catch (...) {
    return FALSE;
  }
}

}  // namespace tarnwick::platform
