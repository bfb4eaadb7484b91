// Row arithmetic of the versions built on the byte-SAD instruction in MMX registers (the
// SSE and extended-3DNow! versions), for the rules in RowSegmentKernels.h. Internal
// linkage, as there: each including source compiles it with its own flags.
#pragma once

#include <xmmintrin.h>

#include <cstdint>

#include "motion/MmxLoad.h"

namespace {

enum class CandidatePrefetch { kOff, kOn };
enum class MmxStateOnReturn { kLeftSet, kCleared };

template <CandidatePrefetch kPrefetch, MmxStateOnReturn kState>
struct ByteSadOps {
  using Acc = __m64;

  static Acc Zero() { return _mm_setzero_si64(); }
  static Acc Add(Acc acc, const uint8_t* block, const uint8_t* cand) {
    return _mm_add_pi32(acc, _mm_sad_pu8(LoadPixels8(block), LoadPixels8(cand)));
  }
  static uint32_t Total(Acc acc) { return static_cast<uint32_t>(_mm_cvtsi64_si32(acc)); }
  // Compared in the register: a move to an integer register would go through memory.
  static bool Above(Acc acc, int32_t limit) {
    return _mm_movemask_pi8(_mm_cmpgt_pi32(acc, _mm_cvtsi32_si64(limit))) != 0;
  }
  static void Prefetch(const uint8_t* cand) {
    if constexpr (kPrefetch == CandidatePrefetch::kOn)
      _mm_prefetch(reinterpret_cast<const char*>(cand), _MM_HINT_T0);
  }
  static void Leave() {
    if constexpr (kState == MmxStateOnReturn::kCleared) _mm_empty();
  }
};

}  // namespace
