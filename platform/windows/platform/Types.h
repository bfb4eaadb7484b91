#pragma once
// The basic types of the programming interfaces: the system's own.

#include <windows.h>
#include <strmif.h>
