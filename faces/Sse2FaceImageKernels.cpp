// Sixteen pixels a step. SSE2 has no byte shuffle, so four pixels of blue, green, red and a
// zero byte are packed into 12 bytes by masks and shifts.
#include <emmintrin.h>

#include "faces/FaceImageKernels.h"

namespace {

__m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Four pixels of 4 bytes whose fourth byte is zero -> their first 3 bytes each in bytes
// 0 to 11, and zeros above.
__m128i PackFour(__m128i pixels) {
  // In each 64-bit half the second pixel moves down next to the first: 6 bytes a half.
  const __m128i first = _mm_and_si128(pixels, _mm_set1_epi64x(0xFFFFFF));
  const __m128i second = _mm_and_si128(_mm_srli_epi64(pixels, 8), _mm_set1_epi64x(0xFFFFFF000000));
  const __m128i halves = _mm_or_si128(first, second);
  return _mm_or_si128(_mm_move_epi64(halves),
                      _mm_slli_si128(_mm_unpackhi_epi64(halves, _mm_setzero_si128()), 6));
}

// Four packed groups of four pixels (12 bytes each) -> 48 bytes.
void StoreSixteen(uint8_t* out, __m128i a, __m128i b, __m128i c, __m128i d) {
  Store(out, _mm_or_si128(a, _mm_slli_si128(b, 12)));
  Store(out + 16, _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
  Store(out + 32, _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
}

// 16 pixels of blue, green and red bytes -> 48 bytes of pixels.
void StoreBgr(uint8_t* out, __m128i blue, __m128i green, __m128i red) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i bgLow = _mm_unpacklo_epi8(blue, green);
  const __m128i bgHigh = _mm_unpackhi_epi8(blue, green);
  const __m128i rLow = _mm_unpacklo_epi8(red, zero);
  const __m128i rHigh = _mm_unpackhi_epi8(red, zero);
  StoreSixteen(out, PackFour(_mm_unpacklo_epi16(bgLow, rLow)), PackFour(_mm_unpackhi_epi16(bgLow, rLow)),
               PackFour(_mm_unpacklo_epi16(bgHigh, rHigh)), PackFour(_mm_unpackhi_epi16(bgHigh, rHigh)));
}

// The plain terms with 16-bit products: 454 u = 256 u + 198 u and 359 v = 256 v + 103 v,
// and -88 u - 183 v = (73 v - 88 u) - 256 v, where the multiples of 256 leave the shift as
// whole values. Each pixel's term from its pair's u and v (one per 16-bit lane), added to
// its luminance and saturated as the plain code clamps.
struct Channels {
  __m128i blue, green, red;  // 16-bit, before saturation
};

Channels EightPixels(__m128i pairs) {
  const __m128i luma = _mm_and_si128(pairs, _mm_set1_epi16(0xFF));
  const __m128i chroma = _mm_sub_epi16(_mm_srli_epi16(pairs, 8), _mm_set1_epi16(128));
  const __m128i u = _mm_shufflehi_epi16(_mm_shufflelo_epi16(chroma, 0xA0), 0xA0);  // lanes 0 0 2 2
  const __m128i v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(chroma, 0xF5), 0xF5);  // lanes 1 1 3 3
  const __m128i blue = _mm_add_epi16(u, _mm_srai_epi16(_mm_mullo_epi16(u, _mm_set1_epi16(198)), 8));
  const __m128i red = _mm_add_epi16(v, _mm_srai_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(103)), 8));
  const __m128i mixed =
      _mm_sub_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(73)), _mm_mullo_epi16(u, _mm_set1_epi16(88)));
  const __m128i green = _mm_sub_epi16(_mm_srai_epi16(mixed, 8), v);
  return {_mm_add_epi16(luma, blue), _mm_add_epi16(luma, green), _mm_add_epi16(luma, red)};
}

}  // namespace

void Rgb32RowSse2(const uint8_t* frame, uint8_t* image, int32_t pixels) noexcept {
  const __m128i colour = _mm_set1_epi32(0xFFFFFF);
  int32_t x = 0;
  for (; x + 16 <= pixels; x += 16, frame += 64, image += 48) {
    const auto four = [&](int k) { return PackFour(_mm_and_si128(Load(frame + 16 * k), colour)); };
    StoreSixteen(image, four(0), four(1), four(2), four(3));
  }
  Rgb32RowPlain(frame, image, pixels - x);
}

void Yuy2RowSse2(const uint8_t* frame, uint8_t* image, int32_t pairs) noexcept {
  int32_t pair = 0;
  for (; pair + 8 <= pairs; pair += 8, frame += 32, image += 48) {
    const Channels low = EightPixels(Load(frame));
    const Channels high = EightPixels(Load(frame + 16));
    StoreBgr(image, _mm_packus_epi16(low.blue, high.blue), _mm_packus_epi16(low.green, high.green),
             _mm_packus_epi16(low.red, high.red));
  }
  Yuy2RowPlain(frame, image, pairs - pair);
}
