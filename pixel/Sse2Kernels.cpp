/*
 * Sums byte differences, converts to grey and halves pictures with 128-bit integer instructions.
 * Each kernel runs whole vector steps and then finishes with scalar code that must give the same
 * values as the steps. The two decimators of 4-byte units share one step, which KeepEvenUnits
 * drives along each row. Only XMM registers are used, so no MMX state needs clearing.
 */
#include <emmintrin.h>

#include <cstring>

#include "pixel/EvenUnits.h"
#include "pixel/PixelKernels.h"

namespace {

inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Units 0, 2, 4 and 6 of the 32 bytes at row into the 16 bytes at out.
// The shift moves lanes 0 and 2 of the second half up and drops its lanes 1 and 3, so only
// the first half needs the mask.
inline void KeepEvenStep(uint8_t* out, const uint8_t* row) {
  // The arguments run from the highest lane down, so lanes 0 and 2 are the ones kept.
  const __m128i evenLanes = _mm_set_epi32(0, -1, 0, -1);
  const __m128i a = _mm_and_si128(Load(row), evenLanes);  // u0 . u2 .
  const __m128i b = _mm_slli_epi64(Load(row + 16), 32);   // . u4 . u6
  // The OR gives u0 u4 u2 u6, and the shuffle swaps the two middle lanes to restore source order.
  Store(out, _mm_shuffle_epi32(_mm_or_si128(a, b), _MM_SHUFFLE(3, 1, 2, 0)));
}

}  // namespace

uint32_t SumAbsDiffSse2(const uint8_t* a, const uint8_t* b, int32_t n) {
  // Four steps a round on two sums keep the loop ahead of the loads wherever the code lands.
  __m128i lanes = _mm_setzero_si128(), other = _mm_setzero_si128();
  int32_t i = 0;
  for (; i + 64 <= n; i += 64) {
    // Each instruction leaves two sums of eight differences, at most 2040 each, in the 64-bit
    // lanes, so the additions cannot carry from one lane into the other.
    lanes = _mm_add_epi64(lanes, _mm_sad_epu8(Load(a + i), Load(b + i)));
    other = _mm_add_epi64(other, _mm_sad_epu8(Load(a + i + 16), Load(b + i + 16)));
    lanes = _mm_add_epi64(lanes, _mm_sad_epu8(Load(a + i + 32), Load(b + i + 32)));
    other = _mm_add_epi64(other, _mm_sad_epu8(Load(a + i + 48), Load(b + i + 48)));
  }
  for (; i + 16 <= n; i += 16) lanes = _mm_add_epi64(lanes, _mm_sad_epu8(Load(a + i), Load(b + i)));
  lanes = _mm_add_epi64(lanes, other);
  // Folds the upper lane onto the lower and keeps the low 32 bits, which wraps just as the plain
  // variant's uint32_t sum does.
  uint32_t sum = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_add_epi64(lanes, _mm_unpackhi_epi64(lanes, lanes))));
  for (; i < n; ++i) sum += static_cast<uint32_t>(a[i] > b[i] ? a[i] - b[i] : b[i] - a[i]);
  return sum;
}

void Rgb32ToGreySse2(uint8_t* destination, const uint8_t* source, int32_t n) {
  const int32_t pixels = n / 4;
  // The weights add up to 256, so a white pixel sums to 65280 and shifts down to exactly 255.
  const __m128i weights = _mm_setr_epi16(29, 150, 77, 0, 29, 150, 77, 0);
  const __m128i zero = _mm_setzero_si128();
  int32_t i = 0;
  for (; i + 4 <= pixels; i += 4) {
    const __m128i q = Load(source + 4 * i);
    // Per pixel: 29 B + 150 G and 77 R + 0 in neighbouring 32-bit lanes.
    const __m128 first = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpacklo_epi8(q, zero), weights));
    const __m128 second = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpackhi_epi8(q, zero), weights));
    // The first shuffle gathers the blue and green sums of the four pixels, the second their red
    // products, both in pixel order; the float casts only relabel the bits.
    const __m128i sums = _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0))),
                                       _mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1))));
    // The shift must come before the pack, which saturates at 32767 and would clip any larger sum.
    const __m128i words = _mm_packs_epi32(_mm_srai_epi32(sums, 8), zero);
    const int32_t grey = _mm_cvtsi128_si32(_mm_packus_epi16(words, zero));
    // Writes just the four finished bytes; a full 16-byte store would overrun the end of the
    // destination on the last step.
    std::memcpy(destination + i, &grey, 4);
  }
  for (; i < pixels; ++i) {
    const uint8_t* p = source + 4 * i;
    destination[i] = static_cast<uint8_t>((29 * p[0] + 150 * p[1] + 77 * p[2]) >> 8);
  }
}

void Yuy2ToGreySse2(uint8_t* destination, const uint8_t* source, int32_t n) {
  const int32_t pixels = n / 2;
  const __m128i lowBytes = _mm_set1_epi16(0x00FF);
  int32_t i = 0;
  for (; i + 16 <= pixels; i += 16) {
    const __m128i a = _mm_and_si128(Load(source + 2 * i), lowBytes);
    const __m128i b = _mm_and_si128(Load(source + 2 * i + 16), lowBytes);
    Store(destination + i, _mm_packus_epi16(a, b));
  }
  for (; i < pixels; ++i) destination[i] = source[2 * i];
}

void DecimateRgb32Sse2(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height) {
  const int32_t outWidth = width / 2;
  // Odd sizes lose their last column and row: a 5 x 5 picture keeps pixels 0 and 2 of rows 0 and
  // 2.
  for (int32_t y = 0; y < height / 2; ++y)
    KeepEvenUnits<KeepEvenStep>(destination + static_cast<intptr_t>(y) * outWidth * 4,
                                source + static_cast<intptr_t>(2 * y) * width * 4, outWidth);
}

void DecimateYuy2Sse2(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height) {
  // A unit here is a macropixel of two pixels, hence width / 4 units a row, while output rows
  // still start width bytes apart.
  for (int32_t y = 0; y < height / 2; ++y)
    KeepEvenUnits<KeepEvenStep>(destination + static_cast<intptr_t>(y) * width,
                                source + static_cast<intptr_t>(2 * y) * width * 2, width / 4);
}

void DecimateGreySse2(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height) {
  // As the MMX variant: the shift keeps the high byte of each word, the odd column.
  const int32_t outWidth = width / 2;
  const int32_t steps = width / 32;
  for (int32_t y = 0; y < height / 2; ++y) {
    const uint8_t* row = source + static_cast<intptr_t>(2 * y) * width;
    uint8_t* out = destination + static_cast<intptr_t>(y) * outWidth;
    for (int32_t k = 0; k < steps; ++k) {
      const __m128i a = _mm_srli_epi16(Load(row + 32 * k), 8);
      const __m128i b = _mm_srli_epi16(Load(row + 32 * k + 16), 8);
      Store(out + 16 * k, _mm_packus_epi16(a, b));
    }
    // With width 38, steps is 1 and outWidth 19, so x = 16 to 18 read columns 33, 35 and 37,
    // carrying on the odd columns of the steps.
    for (int32_t x = 16 * steps; x < outWidth; ++x) out[x] = row[2 * x + 1];
  }
}
