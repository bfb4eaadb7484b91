// Motion measures from the macroblock vectors of each frame pair.
#include "engine/MotionActivity.h"

#include <cmath>
#include <cstring>
#include <new>

#include "cpu/CpuInfo.h"
#include "cpu/CpuType.h"
#include "engine/AnalysisEngine.h"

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
    if (v.dx * v.dx + v.dy * v.dy >= kLongVector) vectors[i] = {0, 0};
  }
}

void ClassifyVectors(const MotionVector* vectors, int64_t count, FrameRecord& r) noexcept {
  int64_t magnitudeSum = 0, sumX = 0, sumY = 0, moving = 0;
  for (int64_t i = 0; i < count; ++i) {
    const MotionVector v = vectors[i];
    if (v.dx == 0 && v.dy == 0) continue;
    magnitudeSum += TruncatedLength(double(v.dx) * v.dx + double(v.dy) * v.dy);
    sumX += v.dx;
    sumY += v.dy;
    ++moving;
  }
  r.motionSum = r.motionSumRaw = static_cast<int32_t>(magnitudeSum);
  const int32_t net = TruncatedLength(double(sumX) * double(sumX) + double(sumY) * double(sumY));
  r.netMotion = net == 0 ? 1 : net;
  if (moving == 0) moving = 1;

  r.motionClass = kMotionNone;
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

void CAnalysisEngine::ConfigureEstimator() noexcept {
  const int32_t width = store_.width;
  const int32_t height = store_.height;
  const int32_t paddedWidth = (width + 15) & ~15;
  const int32_t paddedHeight = (height + 15) & ~15;
  estimator_.SetCpuType(ChooseCpuType(), IsHyperThreadingActive());
  if (width % 16 != 0 || height % 16 != 0) {
    paddedMode_ = true;
    const size_t bytes = static_cast<size_t>(paddedWidth) * paddedHeight;
    paddedA_.reset(new (std::nothrow) uint8_t[bytes]());
    paddedB_.reset(new (std::nothrow) uint8_t[bytes]());
    paddedCurrent_ = paddedA_.get();
    paddedPrevious_ = paddedB_.get();
  }
  estimator_.SetFrameSize(paddedWidth, paddedHeight, width, height);
  estimator_.SetSearchRange(127, -127, 0);
  estimator_.SetLevel(4);
  estimator_.SetYield(false);
  CMotionEstimator::SetPictureStructure(0);
  estimator_.Init();
}

// The picture goes where the estimator's geometry expects it, centred in the padding;
// the padding itself stays as allocated.
void CAnalysisEngine::CopyToPadded(uint8_t* padded, const uint8_t* grey) const noexcept {
  const MotionGeometry& g = estimator_.Geometry();
  const int32_t width = store_.width;
  for (int32_t y = 0; y < store_.height; ++y)
    std::memcpy(padded + (g.offY + y) * g.stride + g.offX, grey + y * width, width);
}

void CAnalysisEngine::EstimateMotion() noexcept {
  RunInputs& in = estimator_.inputs;
  in.current = paddedMode_ ? paddedCurrent_ : currentGrey_;
  in.reference = paddedMode_ ? paddedPrevious_ : previousGrey_;
  in.vectors = motionVectors_.get();
  in.bestCost = estimator_.CostArray(0);
  in.zeroCost = estimator_.CostArray(1);
  estimator_.Run();
  DiscardLongVectors(motionVectors_.get(), int64_t{store_.blockColumns} * store_.blockRows);
}

void CAnalysisEngine::ClassifyMotion(FrameRecord& r) noexcept {
  ClassifyVectors(motionVectors_.get(), int64_t{store_.blockColumns} * store_.blockRows, r);
}
