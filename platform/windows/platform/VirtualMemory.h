#pragma once
// Virtual memory: the system's own.

#include <windows.h>
