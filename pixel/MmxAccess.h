// Unaligned 8-byte moves between memory and the MMX registers. Internal linkage, because
// each including file is built for a different instruction set; always inlined, because
// the calling convention would return the vector in an SSE register.
#pragma once

#include <mmintrin.h>

#include <cstdint>
#include <cstring>

[[gnu::always_inline]] static inline __m64 LoadMmx(const uint8_t* p) {
  __m64 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

[[gnu::always_inline]] static inline void StoreMmx(uint8_t* p, __m64 v) { std::memcpy(p, &v, sizeof v); }
