// Built for MMX alone, so that the 64-bit registers are the MMX registers.
#include <mmintrin.h>

#include <cstring>

#include "pixel/MmxAccess.h"
#include "pixel/PixelKernels.h"

// The cut to whole pairs comes first: pixels is n / 2, so an odd trailing source byte is never
// read.
void Yuy2ToGreyMmx(uint8_t* destination, const uint8_t* source, int32_t n) {
  const int32_t pixels = n / 2;
  const __m64 lowBytes = _mm_set1_pi16(0x00FF);
  int32_t i = 0;
  for (; i + 8 <= pixels; i += 8) {
    const __m64 a = _mm_and_si64(LoadMmx(source + 2 * i), lowBytes);
    const __m64 b = _mm_and_si64(LoadMmx(source + 2 * i + 8), lowBytes);
    // Masked words are at most 255, so the signed input of the pack saturates nothing; a fills the
    // four lower output bytes and b the upper four.
    StoreMmx(destination + i, _mm_packs_pu16(a, b));
  }
  for (; i < pixels; ++i) destination[i] = source[2 * i];
  // The MMX registers share the x87 register file, so floating-point code run after this would
  // fail without the clearing.
  _mm_empty();
}

void DecimateYuy2Mmx(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height) {
  const int32_t macropixels = width / 4;
  const int32_t steps = width / 16;
  const int32_t outHeight = height / 2;
  for (int32_t y = 0; y < outHeight; ++y) {
    const uint8_t* row = source + static_cast<intptr_t>(2 * y) * width * 2;
    uint8_t* out = destination + static_cast<intptr_t>(y) * width;
    for (int32_t k = 0; k < steps; ++k) {
      const uint8_t* s = row + 32 * k;
      // Each load holds two macropixels and the unpack joins their low halves, here units 0 and 2;
      // the next line takes units 4 and 6.
      StoreMmx(out + 16 * k, _mm_unpacklo_pi32(LoadMmx(s), LoadMmx(s + 8)));
      StoreMmx(out + 16 * k + 8, _mm_unpacklo_pi32(LoadMmx(s + 16), LoadMmx(s + 24)));
    }
    // With width 22, steps is 1 and macropixels 5, so only k = 4 is left, copied from byte 32 of
    // the row.
    for (int32_t k = 4 * steps; k < macropixels; ++k) std::memcpy(out + 4 * k, row + 8 * k, 4);
  }
  _mm_empty();
}

void DecimateGreyMmx(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height) {
  // Shifting each 16-bit word down by 8 keeps its high byte, the odd column, and clears the
  // rest, so no mask is needed before the pack.
  const int32_t outWidth = width / 2;
  const int32_t steps = width / 16;
  const int32_t outHeight = height / 2;
  for (int32_t y = 0; y < outHeight; ++y) {
    const uint8_t* row = source + static_cast<intptr_t>(2 * y) * width;
    uint8_t* out = destination + static_cast<intptr_t>(y) * outWidth;
    for (int32_t k = 0; k < steps; ++k) {
      const __m64 a = _mm_srli_pi16(LoadMmx(row + 16 * k), 8);
      const __m64 b = _mm_srli_pi16(LoadMmx(row + 16 * k + 8), 8);
      StoreMmx(out + 8 * k, _mm_packs_pu16(a, b));
    }
    // The odd column must match the shift above: width 20 leaves x = 8 and 9, read from columns 17
    // and 19.
    for (int32_t x = 8 * steps; x < outWidth; ++x) out[x] = row[2 * x + 1];
  }
  _mm_empty();
}
