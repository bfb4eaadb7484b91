#pragma once
// Media types, subtypes and format identifiers: the system's own.

#include <windows.h>
#include <uuids.h>
