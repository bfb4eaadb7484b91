#pragma once
// Processors, affinity, versions and sleeping: the system's own.

#include <windows.h>
