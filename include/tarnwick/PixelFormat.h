// The four-character codes that name the two picture formats the engine is given.
#pragma once

#include <cstdint>

constexpr uint32_t MakeFourcc(char a, char b, char c, char d) noexcept {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
         static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

constexpr uint32_t kFourccYuy2 = MakeFourcc('Y', 'U', 'Y', '2');
constexpr uint32_t kFourccRgb32 = MakeFourcc('R', 'G', '3', '2');
