#pragma once
// The registry: the system's own.

#include <windows.h>
