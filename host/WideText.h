// Paths and names as the platform's interfaces take them: UTF-16 text.
#pragma once

#include <string>
#include <string_view>

// Bytes that are not UTF-8 become U+FFFD.
std::u16string ToWide(std::string_view text);
