#pragma once
// The calling thread's last-error code, set by the Win32 functions that fail with a BOOL or
// handle result.

#include "platform/Types.h"

DWORD WINAPI GetLastError();
void WINAPI SetLastError(DWORD error);

namespace tarnwick::platform {

// The Win32 error code that matches a C library errno value.
DWORD Win32ErrorFromErrno(int error);

}  // namespace tarnwick::platform
