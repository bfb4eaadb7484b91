#pragma once
// Opening and closing files by handle. File names are in the ANSI code page, which is UTF-8
// here, and are used as Linux paths.
//
// The share mode is honoured among the handles of this process: an open that the share mode
// of another open handle to the same file forbids, or whose own share mode forbids the
// access of another open handle, fails with ERROR_SHARING_VIOLATION.

#include "platform/Types.h"

constexpr DWORD FILE_READ_DATA = 0x0001;
constexpr DWORD FILE_WRITE_DATA = 0x0002;
constexpr DWORD FILE_APPEND_DATA = 0x0004;

constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

// Fails with INVALID_HANDLE_VALUE and the reason in GetLastError: ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND when a directory of the path is missing, ERROR_ACCESS_DENIED (also for
// a directory), ERROR_FILE_EXISTS (CREATE_NEW), ERROR_SHARING_VIOLATION, ... On success the
// last error is ERROR_ALREADY_EXISTS when CREATE_ALWAYS or OPEN_ALWAYS found the file, else 0.
// CREATE_ALWAYS and TRUNCATE_EXISTING truncate an existing file to zero length. Attributes,
// flags and the template are ignored.
HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                          DWORD creation, DWORD flagsAndAttributes, HANDLE templateFile);

// Closes a handle from CreateFileA; ERROR_INVALID_HANDLE for anything else.
BOOL WINAPI CloseHandle(HANDLE handle);
