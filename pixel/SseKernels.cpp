// Built for SSE without SSE2: its integer instructions work on the MMX registers and the
// 128-bit registers serve only for moves and shuffles, which keep every bit pattern.
#include <xmmintrin.h>

#include "pixel/EvenUnits.h"
#include "pixel/MmxAccess.h"
#include "pixel/PixelKernels.h"

namespace {

// Units 0, 2, 4 and 6 of the 32 bytes at row into the 16 bytes at out.
inline void KeepEvenStep(uint8_t* out, const uint8_t* row) {
  const __m128 a = _mm_loadu_ps(reinterpret_cast<const float*>(row));
  const __m128 b = _mm_loadu_ps(reinterpret_cast<const float*>(row + 16));
  _mm_storeu_ps(reinterpret_cast<float*>(out), _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
}

// Grey values of the two RGB32 pixels in q, in the two 32-bit lanes. Masking and shifting
// widen the bytes to the words B R B R and G X G X, so that one multiply-add with
// 29, 77 and one with 150, 0 give each pixel's two products in the same lane, added
// without shuffles. The shift works on 32-bit lanes: a sum reaches 65280, which is
// negative as a 16-bit word.
inline __m64 GreyPair(__m64 q) {
  const __m64 blueRed = _mm_and_si64(q, _mm_set1_pi16(0x00FF));
  const __m64 greenFourth = _mm_srli_pi16(q, 8);
  const __m64 sums = _mm_add_pi32(_mm_madd_pi16(blueRed, _mm_setr_pi16(29, 77, 29, 77)),
                                  _mm_madd_pi16(greenFourth, _mm_setr_pi16(150, 0, 150, 0)));
  return _mm_srai_pi32(sums, 8);
}

}  // namespace

uint32_t SumAbsDiffSse(const uint8_t* a, const uint8_t* b, int32_t n) {
  // Four steps a round on two sums keep the loop ahead of the loads wherever the code lands.
  __m64 partial = _mm_setzero_si64(), other = _mm_setzero_si64();
  int32_t i = 0;
  for (; i + 32 <= n; i += 32) {
    partial = _mm_add_pi32(partial, _mm_sad_pu8(LoadMmx(a + i), LoadMmx(b + i)));
    other = _mm_add_pi32(other, _mm_sad_pu8(LoadMmx(a + i + 8), LoadMmx(b + i + 8)));
    partial = _mm_add_pi32(partial, _mm_sad_pu8(LoadMmx(a + i + 16), LoadMmx(b + i + 16)));
    other = _mm_add_pi32(other, _mm_sad_pu8(LoadMmx(a + i + 24), LoadMmx(b + i + 24)));
  }
  for (; i + 8 <= n; i += 8) partial = _mm_add_pi32(partial, _mm_sad_pu8(LoadMmx(a + i), LoadMmx(b + i)));
  partial = _mm_add_pi32(partial, other);
  uint32_t sum = static_cast<uint32_t>(_mm_cvtsi64_si32(partial));
  _mm_empty();
  for (; i < n; ++i) sum += static_cast<uint32_t>(a[i] > b[i] ? a[i] - b[i] : b[i] - a[i]);
  return sum;
}

void Rgb32ToGreySse(uint8_t* destination, const uint8_t* source, int32_t n) {
  const int32_t pixels = n / 4;
  int32_t i = 0;
  for (; i + 8 <= pixels; i += 8) {
    const uint8_t* s = source + 4 * i;
    const __m64 g0 = GreyPair(LoadMmx(s));
    const __m64 g1 = GreyPair(LoadMmx(s + 8));
    const __m64 g2 = GreyPair(LoadMmx(s + 16));
    const __m64 g3 = GreyPair(LoadMmx(s + 24));
    StoreMmx(destination + i, _mm_packs_pu16(_mm_packs_pi32(g0, g1), _mm_packs_pi32(g2, g3)));
  }
  for (; i < pixels; ++i) {
    const uint8_t* p = source + 4 * i;
    destination[i] = static_cast<uint8_t>((29 * p[0] + 150 * p[1] + 77 * p[2]) >> 8);
  }
  _mm_empty();
}

void DecimateRgb32Sse(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height) {
  const int32_t outWidth = width / 2;
  for (int32_t y = 0; y < height / 2; ++y)
    KeepEvenUnits<KeepEvenStep>(destination + static_cast<intptr_t>(y) * outWidth * 4,
                                source + static_cast<intptr_t>(2 * y) * width * 4, outWidth);
}

void DecimateYuy2Sse(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height) {
  for (int32_t y = 0; y < height / 2; ++y)
    KeepEvenUnits<KeepEvenStep>(destination + static_cast<intptr_t>(y) * width,
                                source + static_cast<intptr_t>(2 * y) * width * 2, width / 4);
}
