#pragma once
// Module resources: the system's own.

#include <windows.h>
