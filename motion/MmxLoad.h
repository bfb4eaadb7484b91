// Unaligned 8-pixel loads into an MMX register, for the versions that work in them.
#pragma once

#include <mmintrin.h>

#include <cstdint>
#include <cstring>

namespace {

// Candidates sit at any column, so the read is unaligned; the copy compiles to one movq.
inline __m64 LoadPixels8(const uint8_t* p) {
  __m64 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace
