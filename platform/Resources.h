#pragma once
// Resources of a module: dialog templates and strings found by type and name. Linux binaries
// carry no resource section, so a module lists its resources once, at load, with
// tarnwick::platform::RegisterResources; the platform calls then find them as on Windows.
// A string resource is registered under its own identifier, its data the UTF-16 characters
// of the string (no terminator needed).

#include "platform/Types.h"

struct HRSRC__;
using HRSRC = HRSRC__*;
using HGLOBAL = HANDLE;

inline LPWSTR MAKEINTRESOURCEW(WORD id) { return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(id)); }
inline bool IS_INTRESOURCE(LPCWSTR name) { return (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0; }

// Macros, not variables: a module lists its resources while it loads, before its own
// variables that need code to initialise them have been set.
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)

constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// Names and types are integer identifiers (MAKEINTRESOURCEW) or strings, compared without
// regard to ASCII case. A null module is the executable.
HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
LPVOID WINAPI LockResource(HGLOBAL loaded);
DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);

// Copies string resource id into buffer, cut to capacity − 1 characters and terminated, and
// returns the characters copied; with capacity 0, stores a read-only pointer to the string in
// *buffer instead. 0 when there is no such string.
int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int capacity);

namespace tarnwick::platform {

struct ResourceEntry {
  LPCWSTR type;
  LPCWSTR name;
  const void* data;  // must outlive the process's use of the module
  DWORD size;        // bytes
};

// Adds a module's resources; a later entry with the same type and name replaces the earlier.
BOOL RegisterResources(HMODULE module, const ResourceEntry* entries, UINT count);

}  // namespace tarnwick::platform
