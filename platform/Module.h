#pragma once
// Modules: the executable and the shared libraries loaded into the process. As on the
// platform, a module handle is the address at which the module is loaded.

#include "platform/Types.h"

// Reasons with which a module's entry point is called.
constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;

constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_PIN = 0x1;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x2;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x4;

// No thread notifications are ever sent here, so there is nothing to turn off.
BOOL WINAPI DisableThreadLibraryCalls(HMODULE module);

// The module named by name (its path or file name; null for the executable), or with
// GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS the module that holds the address name. Modules are
// not reference-counted here, so the reference-count flags change nothing.
BOOL WINAPI GetModuleHandleExA(DWORD flags, LPCSTR name, HMODULE* module);

// The path of a module (null: the executable). A path that does not fit is cut to size − 1
// characters and terminated; the result is then size, with ERROR_INSUFFICIENT_BUFFER.
DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR path, DWORD size);
