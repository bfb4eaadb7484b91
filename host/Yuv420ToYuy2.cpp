#include "host/Yuv420ToYuy2.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

void PackPairs(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* out, int32_t from,
               int32_t to) noexcept {
  for (int32_t i = from; i < to; ++i) {
    out[4 * i] = y[2 * i];
    out[4 * i + 1] = u[i];
    out[4 * i + 2] = y[2 * i + 1];
    out[4 * i + 3] = v[i];
  }
}

#if defined(__SSE2__)
// SSE2 is part of every x86-64 processor: 16 pairs a step. The target is written past the
// cache where it can be: the picture is read once, later and on another processor, and a
// cached store would first fetch each line of the target from wherever it was last read,
// which made the conversion slower than the scaler's own in the running source.
template <bool kStream>
int32_t PackSteps(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* out, int32_t i,
                  int32_t pairs) noexcept {
  const auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  const auto store = [](uint8_t* p, __m128i bytes) {
    if constexpr (kStream) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(p), bytes);
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), bytes);
    }
  };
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
  return i;
}

bool Aligned(const uint8_t* p) noexcept { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }
#endif

void PackRow(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* out,
             int32_t pairs) noexcept {
  int32_t i = 0;
#if defined(__SSE2__)
  // Streaming stores take 16-byte aligned targets: single pairs up to one, where a pair's
  // four bytes can reach it.
  if ((reinterpret_cast<uintptr_t>(out) & 3) == 0) {
    while (i < pairs && !Aligned(out + 4 * i)) ++i;
    PackPairs(y, u, v, out, 0, i);
  }
  i = Aligned(out + 4 * i) ? PackSteps<true>(y, u, v, out, i, pairs) : PackSteps<false>(y, u, v, out, i, pairs);
#endif
  PackPairs(y, u, v, out, i, pairs);
}

}  // namespace

void Yuv420ToYuy2(const uint8_t* const planes[3], const int strides[3], int32_t width,
                  int32_t height, uint8_t* out, std::ptrdiff_t outStride) noexcept {
  for (int32_t row = 0; row < height; ++row) {
    const std::ptrdiff_t chromaRow = row / 2;
    PackRow(planes[0] + row * std::ptrdiff_t{strides[0]}, planes[1] + chromaRow * strides[1],
            planes[2] + chromaRow * strides[2], out + row * outStride, width / 2);
  }
#if defined(__SSE2__)
  // The streaming stores are complete before the picture is handed on.
  _mm_sfence();
#endif
}
