// File names are bytes; the documents we write are UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Length of the valid UTF-8 sequence that starts at text[i], or 0 when the bytes there
// are not one.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i);

// The text with every byte that is not part of a valid sequence replaced by U+FFFD.
std::string ToValidUtf8(std::string_view text);
