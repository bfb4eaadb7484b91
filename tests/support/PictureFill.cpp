/*
 * Generates picture bytes from a pattern, either by repeating it over a buffer or by computing
 * each byte from its position.
 */
#include "tests/support/PictureFill.h"

#include <algorithm>
#include <cstring>

namespace testsupport {

void FillFromPattern(std::span<uint8_t> out, uint8_t level, std::span<const uint8_t> pattern) noexcept {
  if (out.empty()) return;
  if (pattern.empty()) {
    std::memset(out.data(), level, out.size());
    return;
  }
  // One period, then the filled part copied onto the rest, doubling each time.
  std::size_t filled = std::min(pattern.size(), out.size());
  // The sum wraps at 256: level 250 and pattern byte 10 give 4.
  for (std::size_t i = 0; i < filled; ++i) out[i] = static_cast<uint8_t>(level + pattern[i]);
  while (filled < out.size()) {
    // Whole periods only, so that the copy stays in phase. A pattern of 3 bytes in 10 grows from 3
    // to 6, then takes the last 4.
    const std::size_t copied = std::min(filled / pattern.size() * pattern.size(), out.size() - filled);
    std::memcpy(out.data() + filled, out.data(), copied);
    filled += copied;
  }
}

void FillDisplaced(std::span<uint8_t> current, std::span<uint8_t> reference, int32_t stride, int32_t rows,
                   std::span<const uint8_t> pattern, int32_t dx, int32_t dy) noexcept {
  // Defined for negative positions too, since the index is made unsigned. The current byte at x =
  // 5 reappears in the reference at x = 7 when dx is 2.
  const auto value = [&](int32_t x, int32_t y) -> uint8_t {
    if (pattern.empty()) return static_cast<uint8_t>(x * 7 + y * 13);
    const uint32_t i = static_cast<uint32_t>(x * 3 + y * 5 + (x ^ y));
    return static_cast<uint8_t>(pattern[i % pattern.size()] + x + y);
  };
  for (int32_t y = 0; y < rows; ++y) {
    for (int32_t x = 0; x < stride; ++x) {
      current[static_cast<std::size_t>(y) * stride + x] = value(x, y);
      reference[static_cast<std::size_t>(y) * stride + x] = value(x - dx, y - dy);
    }
  }
}

}  // namespace testsupport
