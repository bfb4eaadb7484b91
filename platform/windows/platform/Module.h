#pragma once
// Modules and their entry: the system's own.

#include <windows.h>
