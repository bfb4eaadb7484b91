// The module whose image holds an address: for code that must find its own module's
// resources or name it to the system, without being told its handle.
#pragma once

#include "platform/Module.h"

inline HMODULE ModuleContaining(const void* address) {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     static_cast<LPCSTR>(address), &module);
  return module;
}
