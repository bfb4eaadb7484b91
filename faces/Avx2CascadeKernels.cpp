// Eight windows at a time.
#include <immintrin.h>

#include "faces/CascadeLanes.h"

namespace {

// The vector operations from which cascade_lanes::Kernels is instantiated for AVX2. Integers and
// floats fill eight lanes of one register; doubles fit only four, so double work is done on a low
// and a high half and joined again by Narrow.
struct Ops {
  static constexpr int32_t kLanes = 8;
  using Ints = __m256i;
  using Floats = __m256;
  using Doubles = __m256d;

  // The loads and stores here are the unaligned forms, so pointers need no 32-byte alignment.
  static Ints LoadInts(const int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static Floats LoadFloats(const float* p) { return _mm256_loadu_ps(p); }
  static void StoreFloats(float* p, Floats v) { _mm256_storeu_ps(p, v); }
  static Ints Add(Ints a, Ints b) { return _mm256_add_epi32(a, b); }
  static Ints Sub(Ints a, Ints b) { return _mm256_sub_epi32(a, b); }
  static Floats ToFloats(Ints v) { return _mm256_cvtepi32_ps(v); }
  static Floats Splat(float v) { return _mm256_set1_ps(v); }
  static Floats Add(Floats a, Floats b) { return _mm256_add_ps(a, b); }
  static Floats Mul(Floats a, Floats b) { return _mm256_mul_ps(a, b); }
  // Lanes where a < b become all ones, the others zero; a NaN on either side gives zero.
  static Floats Below(Floats a, Floats b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
  // The blend takes its second operand where the mask is set, hence no before yes.
  static Floats Select(Floats mask, Floats yes, Floats no) { return _mm256_blendv_ps(no, yes, mask); }
  // Lanes 0 to 3; HighDoubles takes lanes 4 to 7.
  static Doubles LowDoubles(Ints v) { return _mm256_cvtepi32_pd(_mm256_castsi256_si128(v)); }
  static Doubles HighDoubles(Ints v) { return _mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1)); }
  static Doubles LowDoubles(Floats v) { return _mm256_cvtps_pd(_mm256_castps256_ps128(v)); }
  static Doubles HighDoubles(Floats v) { return _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1)); }
  static Doubles Splat(double v) { return _mm256_set1_pd(v); }
  static Doubles Add(Doubles a, Doubles b) { return _mm256_add_pd(a, b); }
  static Doubles Sub(Doubles a, Doubles b) { return _mm256_sub_pd(a, b); }
  static Doubles Mul(Doubles a, Doubles b) { return _mm256_mul_pd(a, b); }
  static Doubles Div(Doubles a, Doubles b) { return _mm256_div_pd(a, b); }
  static Doubles Sqrt(Doubles v) { return _mm256_sqrt_pd(v); }
  // The intrinsic takes the upper half first; this order puts low back in lanes 0 to 3.
  static Floats Narrow(Doubles low, Doubles high) { return _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low)); }
  // One bit per double, lane 0 in bit 0, so a half yields 0 to 15. A NaN leaves its bit clear.
  static unsigned Above(Doubles a, Doubles b) { return _mm256_movemask_pd(_mm256_cmp_pd(a, b, _CMP_GT_OQ)); }
  // Unlike Above, this sets the bit for equal values and also for a NaN, because the comparison is
  // "not less than".
  static unsigned NotBelow(Doubles a, Doubles b) { return _mm256_movemask_pd(_mm256_cmp_pd(a, b, _CMP_NLT_UQ)); }
  // Bit i of bits decides lane i: 5 keeps lanes 0 and 2 and turns the others into 0.0. Each lane
  // tests its own power of two and widens the result to a full mask.
  static Floats Keep(Floats v, unsigned bits) {
    const __m256i lanes = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    const __m256i set = _mm256_and_si256(_mm256_set1_epi32(static_cast<int>(bits)), lanes);
    return _mm256_and_ps(v, _mm256_castsi256_ps(_mm256_cmpeq_epi32(set, lanes)));
  }
  // Reads exactly eight bytes and sets bit i where byte i equals 1; other non-zero values do not
  // count. Bytes 1, 0, 1, 2, 0, 0, 0, 0 give 5.
  static unsigned Ones(const uint8_t* p) {
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(1))) & 0xFF;
  }
};

using Kernels = cascade_lanes::Kernels<Ops>;

}  // namespace

void FirstStageAvx2(const CascadeRow& row, const CascadePlan& plan, uint8_t* passed, float* factors) {
  Kernels::FirstStage(row, plan, passed, factors);
}

void LaterStagesAvx2(const CascadeRow& row, const CascadePlan& plan, int32_t first, uint8_t* passed,
                     const float* factors) {
  Kernels::LaterStages(row, plan, first, passed, factors);
}
