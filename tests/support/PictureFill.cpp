#include "tests/support/PictureFill.h"

#include <cstring>

namespace testsupport {

void FillFromPattern(std::span<uint8_t> out, uint8_t level, std::span<const uint8_t> pattern) noexcept {
  if (out.empty()) return;
  if (pattern.empty()) {
    std::memset(out.data(), level, out.size());
    return;
  }
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(level + pattern[i % pattern.size()]);
}

}  // namespace testsupport
