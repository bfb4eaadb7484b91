#pragma once
// Conversion between UTF-16 and the byte code pages. The ANSI and OEM code pages are UTF-8
// here, so every character is representable; malformed input (a lone surrogate, invalid
// UTF-8) becomes U+FFFD unless the flag that asks for an error is given, which makes the call
// fail with ERROR_NO_UNICODE_TRANSLATION.
//
// A length of -1 means a null-terminated input, and the terminator is converted too. An
// output size of 0 asks for the size needed. A result that does not fit the output fails with
// ERROR_INSUFFICIENT_BUFFER and returns 0.

#include "platform/Types.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_UTF8 = 65001;

constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;

int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR bytes,
                               int byteCapacity, LPCSTR defaultChar, BOOL* usedDefaultChar);
int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR bytes, int byteLength, LPWSTR wide,
                               int wideCapacity);
