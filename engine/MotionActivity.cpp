// Motion measures from the macroblock vectors of each frame pair.
#include "engine/MotionActivity.h"

#include <cmath>

namespace {

constexpr int32_t kLongVector = 4096;  // squared length
constexpr double kUniformLow = 0.7;
constexpr double kUniformHigh = 1.3;
constexpr double kUniformMeanLength = 2.5;
constexpr double kScatteredRatio = 4.2;
constexpr double kScatteredMeanLength = 2.1;
constexpr int64_t kCoveragePercent = 50;

int32_t TruncatedLength(double squared) noexcept { return static_cast<int32_t>(std::sqrt(squared)); }

}  // namespace

void DiscardLongVectors(MotionVector* vectors, int64_t count) noexcept {
  for (int64_t i = 0; i < count; ++i) {
    const MotionVector v = vectors[i];
    // Squared lengths are compared, so no root is needed: (64, 0) gives 4096 and is zeroed, (63,
    // 11) gives 4090 and stays. A zeroed vector counts as still in ClassifyVectors.
    if (v.dx * v.dx + v.dy * v.dy >= kLongVector) vectors[i] = {0, 0};
  }
}

void ClassifyVectors(const MotionVector* vectors, int64_t count, FrameRecord& r) noexcept {
  int64_t magnitudeSum = 0, sumX = 0, sumY = 0, moving = 0;
  for (int64_t i = 0; i < count; ++i) {
    const MotionVector v = vectors[i];
    if (v.dx == 0 && v.dy == 0) continue;
    // Each length is truncated before it is added, so (1, 1) adds 1 rather than 1.41.
    magnitudeSum += TruncatedLength(double(v.dx) * v.dx + double(v.dy) * v.dy);
    sumX += v.dx;
    sumY += v.dy;
    ++moving;
  }
  r.motionSum = r.motionSumRaw = static_cast<int32_t>(magnitudeSum);
  const int32_t net = TruncatedLength(double(sumX) * double(sumX) + double(sumY) * double(sumY));
  // A net of 0 becomes 1, since the ratio below divides by it.
  r.netMotion = net == 0 ? 1 : net;
  if (moving == 0) moving = 1;

  r.motionClass = kMotionNone;
  // Agreeing vectors give a ratio near 1: ten of (3, 0) make 30 / 30. Opposed ones cancel: five of
  // (3, 0) and five of (-3, 0) make 30 / 1, which is scattered.
  const double ratio = double(r.motionSum) / r.netMotion;
  const double mean = double(r.motionSum) / double(moving);
  const int64_t coverage = count > 0 ? moving * 100 / count : 0;
  if (ratio >= kUniformLow && ratio <= kUniformHigh && mean > kUniformMeanLength) {
    if (coverage >= kCoveragePercent) r.motionClass = kMotionUniform;
    return;
  }
  if (ratio >= kScatteredRatio && mean > kScatteredMeanLength && coverage >= kCoveragePercent)
    r.motionClass = kMotionScattered;
}
