#pragma once
// Media types and allocator properties: the system's own.

#include <strmif.h>
