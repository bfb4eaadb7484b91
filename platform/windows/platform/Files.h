#pragma once
// Files by handle: the system's own.

#include <windows.h>
