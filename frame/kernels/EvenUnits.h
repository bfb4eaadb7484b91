// The row loop of the SIMD decimators that keep every second 4-byte unit (RGB32 pixels,
// YUY2 macropixels). Internal linkage: each including file is built for a different
// instruction set and passes a step of its own.
#pragma once

#include <cstdint>
#include <cstring>

// Copies the even 4-byte units of row (units 0, 2, 4, ...) into count units of out; Step
// keeps units 0, 2, 4 and 6 of 32 bytes in 16.
template <void (*Step)(uint8_t* out, const uint8_t* row)>
static void KeepEvenUnits(uint8_t* out, const uint8_t* row, int32_t count) {
  // Four steps a round: with one, the loop's counting and branch take as many micro-ops as
  // a step, and the loop falls to about half the speed of its loads and stores.
  const int32_t steps = count / 4;
  int32_t k = 0;
  for (; k + 4 <= steps; k += 4) {
    Step(out + 16 * k, row + 32 * k);
    Step(out + 16 * k + 16, row + 32 * k + 32);
    Step(out + 16 * k + 32, row + 32 * k + 64);
    Step(out + 16 * k + 48, row + 32 * k + 96);
  }
  for (; k < steps; ++k) Step(out + 16 * k, row + 32 * k);
  for (k = 4 * steps; k < count; ++k) std::memcpy(out + 4 * k, row + 8 * k, 4);
}
