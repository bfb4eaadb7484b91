// Thirty-two pixels a step, the bytes put in their places by shuffles.
#include <immintrin.h>

#include "faces/FaceImageKernels.h"
#include "faces/FaceImageLanes.h"

namespace {

__m256i Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
void Store(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// Of each 16-byte lane of 4-byte pixels, the first 3 bytes of each in bytes 0 to 11.
__m256i PackFours(__m256i pixels) {
  // The shuffle works within each 16-byte lane, so the pattern is written twice. An index of -1
  // writes a zero, which leaves the last 4 bytes of each lane empty.
  const __m256i order = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                         0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  return _mm256_shuffle_epi8(pixels, order);
}

// 32 pixels of blue, green and red bytes, pixels 0 to 15 in the low lane -> 96 bytes.
void StoreBgr(uint8_t* out, __m256i blue, __m256i green, __m256i red) {
  // Output byte i of each 48 takes byte i / 3 of channel i % 3: three shuffles a channel.
  constexpr char z = -1;
  // Blue belongs at output bytes 0, 3, 6 and so on, so pixels 0 to 5 land in the first 16 bytes, 6
  // to 10 in the second and 11 to 15 in the third. The z positions become zero and are left for
  // green and red.
  const __m256i b0 = _mm256_setr_epi8(0, z, z, 1, z, z, 2, z, z, 3, z, z, 4, z, z, 5,  //
                                      0, z, z, 1, z, z, 2, z, z, 3, z, z, 4, z, z, 5);
  const __m256i b1 = _mm256_setr_epi8(z, z, 6, z, z, 7, z, z, 8, z, z, 9, z, z, 10, z,  //
                                      z, z, 6, z, z, 7, z, z, 8, z, z, 9, z, z, 10, z);
  const __m256i b2 = _mm256_setr_epi8(z, 11, z, z, 12, z, z, 13, z, z, 14, z, z, 15, z, z,  //
                                      z, 11, z, z, 12, z, z, 13, z, z, 14, z, z, 15, z, z);
  const __m256i g0 = _mm256_setr_epi8(z, 0, z, z, 1, z, z, 2, z, z, 3, z, z, 4, z, z,  //
                                      z, 0, z, z, 1, z, z, 2, z, z, 3, z, z, 4, z, z);
  const __m256i g1 = _mm256_setr_epi8(5, z, z, 6, z, z, 7, z, z, 8, z, z, 9, z, z, 10,  //
                                      5, z, z, 6, z, z, 7, z, z, 8, z, z, 9, z, z, 10);
  const __m256i g2 = _mm256_setr_epi8(z, z, 11, z, z, 12, z, z, 13, z, z, 14, z, z, 15, z,  //
                                      z, z, 11, z, z, 12, z, z, 13, z, z, 14, z, z, 15, z);
  const __m256i r0 = _mm256_setr_epi8(z, z, 0, z, z, 1, z, z, 2, z, z, 3, z, z, 4, z,  //
                                      z, z, 0, z, z, 1, z, z, 2, z, z, 3, z, z, 4, z);
  const __m256i r1 = _mm256_setr_epi8(z, 5, z, z, 6, z, z, 7, z, z, 8, z, z, 9, z, z,  //
                                      z, 5, z, z, 6, z, z, 7, z, z, 8, z, z, 9, z, z);
  const __m256i r2 = _mm256_setr_epi8(10, z, z, 11, z, z, 12, z, z, 13, z, z, 14, z, z, 15,  //
                                      10, z, z, 11, z, z, 12, z, z, 13, z, z, 14, z, z, 15);
  // At each position exactly one of the three masks picks a byte and the other two give zero, so
  // OR merges the channels without mixing them.
  const auto part = [&](__m256i bm, __m256i gm, __m256i rm) {
    return _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(blue, bm), _mm256_shuffle_epi8(green, gm)),
                           _mm256_shuffle_epi8(red, rm));
  };
  // Each lane holds its 16 pixels' three 16-byte parts.
  const __m256i p0 = part(b0, g0, r0);
  const __m256i p1 = part(b1, g1, r1);
  const __m256i p2 = part(b2, g2, r2);
  // The low lanes of p0, p1, p2 hold the first 48 bytes and the high lanes the last 48. The stores
  // therefore take p0 low and p1 low, then p2 low and p0 high, then p1 high and p2 high.
  Store(out, _mm256_permute2x128_si256(p0, p1, 0x20));
  Store(out + 32, _mm256_permute2x128_si256(p2, p0, 0x30));
  Store(out + 64, _mm256_permute2x128_si256(p1, p2, 0x31));
}

// The operations on sixteen 16-bit lanes from which face_image_lanes computes its channels.
struct Ops {
  using Lanes = __m256i;
  static Lanes Splat(short v) { return _mm256_set1_epi16(v); }
  static Lanes Add(Lanes a, Lanes b) { return _mm256_add_epi16(a, b); }
  static Lanes Sub(Lanes a, Lanes b) { return _mm256_sub_epi16(a, b); }
  // Keeps the low 16 bits of each product, so a product outside the 16-bit range wraps around.
  static Lanes Mul(Lanes a, Lanes b) { return _mm256_mullo_epi16(a, b); }
  // An arithmetic shift, which keeps the sign and rounds down: -1 stays -1, and 511 becomes 1.
  static Lanes Shift8(Lanes v) { return _mm256_srai_epi16(v, 8); }
  // YUY2 stores luma in the even bytes and chroma in the odd ones, so Low8 yields the luma and
  // High8 the alternating U and V.
  static Lanes Low8(Lanes v) { return _mm256_and_si256(v, _mm256_set1_epi16(0xFF)); }
  static Lanes High8(Lanes v) { return _mm256_srli_epi16(v, 8); }
  // 0xA0 picks words 0, 0, 2, 2 of each group of four, giving both pixels of a pair their shared
  // U. Vs uses 0xF5 for words 1, 1, 3, 3, the V values.
  static Lanes Us(Lanes v) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xA0), 0xA0); }
  static Lanes Vs(Lanes v) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xF5), 0xF5); }
};

using Channels = face_image_lanes::Channels<Ops>;

// Saturated bytes of two 16-pixel halves in pixel order: the packing interleaves the lanes.
__m256i Bytes(__m256i first, __m256i second) {
  // Packing clamps to 0..255, so -5 becomes 0 and 300 becomes 255. Its quarters come out as first
  // low, second low, first high, second high; 0xD8 swaps the middle two.
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
}

}  // namespace

void Rgb32RowAvx2(const uint8_t* frame, uint8_t* image, int32_t pixels) noexcept {
  // Eight pixels a load: 12 bytes in each lane, brought together and stored as 16 and 8.
  const __m256i together = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  int32_t x = 0;
  // Each step reads 32 bytes and writes exactly 24, so nothing past the eighth pixel is touched.
  for (; x + 8 <= pixels; x += 8, frame += 32, image += 24) {
    const __m256i packed = _mm256_permutevar8x32_epi32(PackFours(Load(frame)), together);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(image), _mm256_castsi256_si128(packed));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(image + 16), _mm256_extracti128_si256(packed, 1));
  }
  // Both pointers have already moved on, so only the last 0 to 7 pixels remain: of 20, 16 are done
  // above and 4 here.
  Rgb32RowPlain(frame, image, pixels - x);
}

void Yuy2RowAvx2(const uint8_t* frame, uint8_t* image, int32_t pairs) noexcept {
  int32_t pair = 0;
  // Sixteen pairs are 32 pixels: 64 bytes in, 96 bytes out.
  for (; pair + 16 <= pairs; pair += 16, frame += 64, image += 96) {
    const Channels low = face_image_lanes::PixelChannels<Ops>(Load(frame));
    const Channels high = face_image_lanes::PixelChannels<Ops>(Load(frame + 32));
    StoreBgr(image, Bytes(low.blue, high.blue), Bytes(low.green, high.green), Bytes(low.red, high.red));
  }
  // Fewer than 16 pairs are left for the narrower kernel: of 40 pairs, 32 are done above and 8
  // here.
  Yuy2RowSse2(frame, image, pairs - pair);
}
