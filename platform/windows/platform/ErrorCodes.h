#pragma once
// Status codes of COM, Win32 and the filter graph: the system's own.

#include <windows.h>
#include <vfwmsgs.h>
