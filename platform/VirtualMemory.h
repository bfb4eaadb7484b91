#pragma once
// Page-granular, zero-filled memory regions.

#include "platform/Types.h"

constexpr DWORD MEM_COMMIT = 0x00001000;
constexpr DWORD MEM_RESERVE = 0x00002000;
constexpr DWORD MEM_DECOMMIT = 0x00004000;
constexpr DWORD MEM_RELEASE = 0x00008000;

constexpr DWORD PAGE_NOACCESS = 0x01;
constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD PAGE_EXECUTE = 0x10;
constexpr DWORD PAGE_EXECUTE_READ = 0x20;
constexpr DWORD PAGE_EXECUTE_READWRITE = 0x40;

// Allocates a new committed region (MEM_COMMIT, optionally with MEM_RESERVE) at an address
// of the system's choosing; address must be null. Reserving address space alone, and
// committing pages of an earlier reservation, are not offered.
LPVOID WINAPI VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect);

// Releases a whole region: address its base, size 0, MEM_RELEASE.
BOOL WINAPI VirtualFree(LPVOID address, SIZE_T size, DWORD freeType);
