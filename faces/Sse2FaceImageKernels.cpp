// Sixteen pixels a step. SSE2 has no byte shuffle, so four pixels of blue, green, red and a
// zero byte are packed into 12 bytes by masks and shifts.
#include <emmintrin.h>

#include "faces/FaceImageKernels.h"
#include "faces/FaceImageLanes.h"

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

struct Ops {
  using Lanes = __m128i;
  static Lanes Splat(short v) { return _mm_set1_epi16(v); }
  static Lanes Add(Lanes a, Lanes b) { return _mm_add_epi16(a, b); }
  static Lanes Sub(Lanes a, Lanes b) { return _mm_sub_epi16(a, b); }
  static Lanes Mul(Lanes a, Lanes b) { return _mm_mullo_epi16(a, b); }
  static Lanes Shift8(Lanes v) { return _mm_srai_epi16(v, 8); }
  static Lanes Low8(Lanes v) { return _mm_and_si128(v, _mm_set1_epi16(0xFF)); }
  static Lanes High8(Lanes v) { return _mm_srli_epi16(v, 8); }
  static Lanes Us(Lanes v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xA0), 0xA0); }  // 0 0 2 2
  static Lanes Vs(Lanes v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xF5), 0xF5); }  // 1 1 3 3
};

using Channels = face_image_lanes::Channels<Ops>;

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
    const Channels low = face_image_lanes::PixelChannels<Ops>(Load(frame));
    const Channels high = face_image_lanes::PixelChannels<Ops>(Load(frame + 16));
    StoreBgr(image, _mm_packus_epi16(low.blue, high.blue), _mm_packus_epi16(low.green, high.green),
             _mm_packus_epi16(low.red, high.red));
  }
  Yuy2RowPlain(frame, image, pairs - pair);
}
