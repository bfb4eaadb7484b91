#include "host/Yuv420ToYuy2.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

void PackRow(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* out,
             int32_t pairs) noexcept {
  int32_t i = 0;
#if defined(__SSE2__)
  // SSE2 is part of every x86-64 processor: 16 pairs a step, in ordinary stores, so that the
  // picture is still in the cache when the analysis reads it.
  const auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  const auto store = [](uint8_t* p, __m128i bytes) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), bytes); };
  for (; i + 16 <= pairs; i += 16) {
    const __m128i cu = load(u + i);
    const __m128i cv = load(v + i);
    const __m128i chromaLow = _mm_unpacklo_epi8(cu, cv);
    const __m128i chromaHigh = _mm_unpackhi_epi8(cu, cv);
    const __m128i lumaLow = load(y + 2 * i);
    const __m128i lumaHigh = load(y + 2 * i + 16);
    uint8_t* d = out + 4 * i;
    store(d, _mm_unpacklo_epi8(lumaLow, chromaLow));
    store(d + 16, _mm_unpackhi_epi8(lumaLow, chromaLow));
    store(d + 32, _mm_unpacklo_epi8(lumaHigh, chromaHigh));
    store(d + 48, _mm_unpackhi_epi8(lumaHigh, chromaHigh));
  }
#endif
  for (; i < pairs; ++i) {
    out[4 * i] = y[2 * i];
    out[4 * i + 1] = u[i];
    out[4 * i + 2] = y[2 * i + 1];
    out[4 * i + 3] = v[i];
  }
}

}  // namespace

void Yuv420ToYuy2(const uint8_t* const planes[3], const int strides[3], int32_t width,
                  int32_t height, uint8_t* out, std::ptrdiff_t outStride) noexcept {
  for (int32_t row = 0; row < height; ++row) {
    const std::ptrdiff_t chromaRow = row / 2;
    PackRow(planes[0] + row * std::ptrdiff_t{strides[0]}, planes[1] + chromaRow * strides[1],
            planes[2] + chromaRow * strides[2], out + row * outStride, width / 2);
  }
}
