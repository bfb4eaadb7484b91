#pragma once
// Conversions between wide text and code pages: the system's own.

#include <windows.h>
