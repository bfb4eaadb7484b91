// Text in the platform's wide characters, WCHAR (UTF-16 units: wchar_t on Windows, char16_t
// on Linux, whose wchar_t is 32-bit), and one spelling of a wide literal for both.
#pragma once

#include <string>
#include <string_view>

#include "platform/Types.h"

using WideString = std::basic_string<WCHAR>;
using WideStringView = std::basic_string_view<WCHAR>;

#ifdef _WIN32
#define WIDE(text) L##text
#else
#define WIDE(text) u##text
#endif
