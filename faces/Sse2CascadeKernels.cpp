// Four windows at a time.
#include <emmintrin.h>

#include <cstring>

#include "faces/CascadeLanes.h"

namespace {

// The lane operations that cascade_lanes::Kernels is instantiated with. A 128-bit register holds
// four floats or integers but only two doubles, so double-precision steps work on a low and a high
// half.
struct Ops {
  static constexpr int32_t kLanes = 4;
  using Ints = __m128i;
  using Floats = __m128;
  using Doubles = __m128d;

  static Ints LoadInts(const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static Floats LoadFloats(const float* p) { return _mm_loadu_ps(p); }
  static void StoreFloats(float* p, Floats v) { _mm_storeu_ps(p, v); }
  static Ints Add(Ints a, Ints b) { return _mm_add_epi32(a, b); }
  static Ints Sub(Ints a, Ints b) { return _mm_sub_epi32(a, b); }
  static Floats ToFloats(Ints v) { return _mm_cvtepi32_ps(v); }
  static Floats Splat(float v) { return _mm_set1_ps(v); }
  static Floats Add(Floats a, Floats b) { return _mm_add_ps(a, b); }
  static Floats Mul(Floats a, Floats b) { return _mm_mul_ps(a, b); }
  static Floats Below(Floats a, Floats b) { return _mm_cmplt_ps(a, b); }
  // Each lane of mask must be all ones or all zeros, as Below leaves it, because the choice is
  // made bit by bit.
  static Floats Select(Floats mask, Floats yes, Floats no) {
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
  }
  static Doubles LowDoubles(Ints v) { return _mm_cvtepi32_pd(v); }
  // The conversion reads only lanes 0 and 1, so 0xEE first copies lanes 2 and 3 down there.
  static Doubles HighDoubles(Ints v) { return _mm_cvtepi32_pd(_mm_shuffle_epi32(v, 0xEE)); }
  static Doubles LowDoubles(Floats v) { return _mm_cvtps_pd(v); }
  static Doubles HighDoubles(Floats v) { return _mm_cvtps_pd(_mm_movehl_ps(v, v)); }
  static Doubles Splat(double v) { return _mm_set1_pd(v); }
  static Doubles Add(Doubles a, Doubles b) { return _mm_add_pd(a, b); }
  static Doubles Sub(Doubles a, Doubles b) { return _mm_sub_pd(a, b); }
  static Doubles Mul(Doubles a, Doubles b) { return _mm_mul_pd(a, b); }
  static Doubles Div(Doubles a, Doubles b) { return _mm_div_pd(a, b); }
  static Doubles Sqrt(Doubles v) { return _mm_sqrt_pd(v); }
  // Each conversion leaves its two floats in the lower half; low fills lanes 0 and 1, high lanes 2
  // and 3.
  static Floats Narrow(Doubles low, Doubles high) { return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high)); }
  static unsigned Above(Doubles a, Doubles b) { return _mm_movemask_pd(_mm_cmpgt_pd(a, b)); }
  // Unlike a greater-or-equal test, this also sets the bit when either operand is NaN.
  static unsigned NotBelow(Doubles a, Doubles b) { return _mm_movemask_pd(_mm_cmpnlt_pd(a, b)); }
  // Lane k keeps its value when bit k of bits is set and becomes 0 otherwise: bits = 5 keeps lanes
  // 0 and 2.
  static Floats Keep(Floats v, unsigned bits) {
    const __m128i lanes = _mm_setr_epi32(1, 2, 4, 8);
    const __m128i set = _mm_and_si128(_mm_set1_epi32(static_cast<int>(bits)), lanes);
    return _mm_and_ps(v, _mm_castsi128_ps(_mm_cmpeq_epi32(set, lanes)));
  }
  // Bit k is set when p[k] is exactly 1: bytes 1, 0, 1, 1 give 13. Only four bytes are read, at
  // any alignment.
  static unsigned Ones(const uint8_t* p) {
    int32_t four;
    std::memcpy(&four, p, sizeof four);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_cvtsi32_si128(four), _mm_set1_epi8(1))) & 0xF;
  }
};

using Kernels = cascade_lanes::Kernels<Ops>;

}  // namespace

void FirstStageSse2(const CascadeRow& row, const CascadePlan& plan, uint8_t* passed, float* factors) {
  Kernels::FirstStage(row, plan, passed, factors);
}

void LaterStagesSse2(const CascadeRow& row, const CascadePlan& plan, int32_t first, uint8_t* passed,
                     const float* factors) {
  Kernels::LaterStages(row, plan, first, passed, factors);
}
