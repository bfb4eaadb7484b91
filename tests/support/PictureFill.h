// Picture bytes from a little input, so that a few bytes give frames that are flat,
// textured or striped.
#pragma once

#include <cstdint>
#include <span>

namespace testsupport {

// A level plus a repeating pattern (the level alone for an empty pattern).
void FillFromPattern(std::span<uint8_t> out, uint8_t level, std::span<const uint8_t> pattern) noexcept;

// Two frames of stride x rows bytes from a pattern laid out over the picture, the reference
// displaced by (dx, dy) from the current one, so that blocks have a true match to find.
void FillDisplaced(std::span<uint8_t> current, std::span<uint8_t> reference, int32_t stride, int32_t rows,
                   std::span<const uint8_t> pattern, int32_t dx, int32_t dy) noexcept;

}  // namespace testsupport
