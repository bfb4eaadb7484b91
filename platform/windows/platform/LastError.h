#pragma once
// The thread's last-error code: the system's own.

#include <windows.h>
