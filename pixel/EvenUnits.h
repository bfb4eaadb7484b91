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
  if (count <= 0) return;
  // Four steps a round, counted by the pointers alone: with one step a round and an index,
  // the counting and the branch take as many micro-ops as the step, and the loop falls to
  // about half the speed of its loads and stores.
  const int32_t steps = count / 4;
  const uint8_t* const roundsEnd = row + 128 * (steps / 4);
  const uint8_t* s = row;
  uint8_t* d = out;
  for (; s != roundsEnd; s += 128, d += 64) {
    Step(d, s);
    Step(d + 16, s + 32);
    Step(d + 32, s + 64);
    Step(d + 48, s + 96);
  }
  for (; s != row + 32 * steps; s += 32, d += 16) Step(d, s);
  for (int32_t k = 4 * steps; k < count; ++k) std::memcpy(out + 4 * k, row + 8 * k, 4);
}
