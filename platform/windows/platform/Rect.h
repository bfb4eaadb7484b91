#pragma once
// Rectangle helpers: the system's own.

#include <windows.h>
