#pragma once
// Dialog boxes and their controls: the system's own.

#include <windows.h>
