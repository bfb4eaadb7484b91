// Picture bytes from a little input: a level plus a repeating pattern (the level alone for
// an empty pattern), so that a few bytes give frames that are flat, textured or striped.
#pragma once

#include <cstdint>
#include <span>

namespace testsupport {

void FillFromPattern(std::span<uint8_t> out, uint8_t level, std::span<const uint8_t> pattern) noexcept;

}  // namespace testsupport
