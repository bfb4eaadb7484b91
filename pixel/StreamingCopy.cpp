// Built for SSE without SSE2: the blocks move through the eight MMX registers, with the
// prefetch and non-temporal stores that SSE adds to them.
#include <xmmintrin.h>

#include <cstring>

#include "pixel/MmxAccess.h"
#include "pixel/PixelKernels.h"

namespace {

constexpr int32_t kBlock = 64;
constexpr uintptr_t kPrefetchAhead = 568;
// Block counts: copies this long bypass the cache on store, and copies from kTouchFrom on
// read each chunk of the source into the cache before streaming it out.
constexpr int32_t kStreamFrom = 1024;
constexpr int32_t kTouchFrom = 3152;
constexpr int32_t kChunkBlocks = 128;  // 8 KiB

void CopyFours(uint8_t*& d, const uint8_t*& s, int32_t n) {
  for (int32_t k = 0; k < n / 4; ++k, d += 4, s += 4) std::memcpy(d, s, 4);
  for (int32_t k = 0; k < n % 4; ++k) *d++ = *s++;
}

// GCC 12 moves the blocks through general registers when it may, and lowers the
// non-temporal MMX store to movnti, which needs SSE2. So the blocks are held in MMX
// registers explicitly and stored with movntq written out.
inline void KeepInMmx(__m64& v) { __asm__("" : "+y"(v)); }
inline void StreamMmx(uint8_t* p, __m64 v) { __asm__("movntq %1, %0" : "=m"(*reinterpret_cast<__m64*>(p)) : "y"(v)); }

// Copies blocks of 64 bytes and moves d and s past them.
template <bool kNonTemporal>
void CopyBlocks(uint8_t*& destination, const uint8_t*& source, int32_t blocks) {
  uint8_t* d = destination;
  const uint8_t* s = source;
  for (int32_t b = 0; b < blocks; ++b, d += kBlock, s += kBlock) {
    // Prefetching past the end of the source is harmless; the address is never loaded.
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(s) + kPrefetchAhead), _MM_HINT_NTA);
    __m64 r0 = LoadMmx(s), r1 = LoadMmx(s + 8), r2 = LoadMmx(s + 16), r3 = LoadMmx(s + 24);
    __m64 r4 = LoadMmx(s + 32), r5 = LoadMmx(s + 40), r6 = LoadMmx(s + 48), r7 = LoadMmx(s + 56);
    KeepInMmx(r0), KeepInMmx(r1), KeepInMmx(r2), KeepInMmx(r3);
    KeepInMmx(r4), KeepInMmx(r5), KeepInMmx(r6), KeepInMmx(r7);
    if constexpr (kNonTemporal) {
      StreamMmx(d, r0), StreamMmx(d + 8, r1), StreamMmx(d + 16, r2), StreamMmx(d + 24, r3);
      StreamMmx(d + 32, r4), StreamMmx(d + 40, r5), StreamMmx(d + 48, r6), StreamMmx(d + 56, r7);
    } else {
      StoreMmx(d, r0), StoreMmx(d + 8, r1), StoreMmx(d + 16, r2), StoreMmx(d + 24, r3);
      StoreMmx(d + 32, r4), StoreMmx(d + 40, r5), StoreMmx(d + 48, r6), StoreMmx(d + 56, r7);
    }
  }
  destination = d;
  source = s;
}

// Reads one dword of every 64 bytes of the next chunk so that the chunk is in the cache
// before it is streamed out.
void TouchChunk(const uint8_t* s) {
  uint32_t any = 0;
  for (int32_t k = 0; k < kChunkBlocks; ++k) {
    uint32_t v;
    std::memcpy(&v, s + k * kBlock, 4);
    any |= v;
  }
  __asm__ volatile("" : : "r"(any));
}

}  // namespace

void CopyBytesStreaming(void* destination, const void* source, int32_t n) {
  auto* d = static_cast<uint8_t*>(destination);
  auto* s = static_cast<const uint8_t*>(source);
  if (n < kBlock) {
    CopyFours(d, s, n);
    return;
  }
  if (n <= 32768 || n > 65536) {
    const int32_t lead = static_cast<int32_t>(-reinterpret_cast<uintptr_t>(d) & 7);
    for (int32_t k = 0; k < lead; ++k) *d++ = *s++;
    n -= lead;
  }
  int32_t blocks = n / kBlock;
  if (blocks < kStreamFrom) {
    CopyBlocks<false>(d, s, blocks);
  } else {
    if (blocks >= kTouchFrom) {
      for (; blocks >= kChunkBlocks; blocks -= kChunkBlocks) {
        TouchChunk(s);
        CopyBlocks<true>(d, s, kChunkBlocks);
      }
    }
    CopyBlocks<true>(d, s, blocks);
  }
  CopyFours(d, s, n % kBlock);
  _mm_empty();
  _mm_sfence();
}
