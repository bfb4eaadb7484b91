/*
 * Turns the settings into the working state of an estimator, owns its cost buffer and starts each
 * run. Init picks kernels, scan mode and thresholds from the level tables and stores the matching
 * scan loops as member pointers, so Run only binds the caller's buffers and calls one of them.
 * Init has to come before Run, and again whenever the size or another setting changes. If no cost
 * buffer is held, Run writes zero vectors instead of scanning.
 */
#include "motion/MotionEstimator.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int32_t kRaster = 0;
constexpr int32_t kCheckerboard = 1;
constexpr int32_t kFrame = 0;
constexpr int32_t kFieldAdaptive = 1;
constexpr int32_t kField = 2;
// Compared with the picture's area, inclusively: 352x288 uses the small table, 640x480 the large
// one.
constexpr int32_t kSmallPictureLimit = 384 * 288;

struct LevelRow {
  int32_t kernelIndex;
  int32_t scanMode;
};

constexpr LevelRow kSmallPictureLevels[8] = {
    {3, kCheckerboard}, {3, kCheckerboard}, {3, kCheckerboard}, {0, kCheckerboard},
    {0, kRaster},       {0, kRaster},       {0, kRaster},       {0, kRaster}};
// Larger pictures keep the checkerboard scan one level longer, up to 4 instead of 3.
constexpr LevelRow kLargePictureLevels[8] = {
    {4, kCheckerboard}, {3, kCheckerboard}, {3, kCheckerboard}, {3, kCheckerboard},
    {3, kCheckerboard}, {2, kRaster},       {2, kRaster},       {0, kRaster}};

struct CheckerboardThresholds {
  uint32_t skip;
  uint32_t fill;
};

constexpr CheckerboardThresholds kCheckerboardThresholds[8] = {
    {2048, 1024}, {2048, 1024}, {2048, 1024}, {2048, 512},
    {1024, 512},  {8, 4},       {1, 1},       {1, 1}};

// Null on failure, which HoldCostBuffer accepts; Free releases the memory with std::free, so it
// has to come from the matching heap.
void* ZeroedAllocation(size_t bytes) { return std::calloc(1, bytes); }

}  // namespace

CMotionEstimator::CMotionEstimator(CostBufferAllocator allocator)
    : allocator_(allocator ? allocator : ZeroedAllocation) {}

// Releasing here as well keeps an estimator that was never freed from leaking its buffer.
CMotionEstimator::~CMotionEstimator() { Free(); }

// The order matters: geometry needs the settings, sample offsets need the stride and the kernel
// slot, the search setup needs the scan mode and the geometry, and the cost buffer needs the
// macroblock count.
void CMotionEstimator::Init(const MotionSettings& settings) {
  settings_ = settings;
  runCount_ = 0;
  const int32_t structure = settings_.pictureStructure;
  // A level outside 0..7 would index past the tables; it gets the nearest row.
  const int32_t row = std::clamp(settings_.level, 0, 7);
  const LevelRow& chosen = settings_.width * settings_.height <= kSmallPictureLimit
                               ? kSmallPictureLevels[row]
                               : kLargePictureLevels[row];
  kernelIndex_ = chosen.kernelIndex;
  scanMode_ = chosen.scanMode;

  ranges_.minX = settings_.rangeMin;
  ranges_.maxX = settings_.rangeMax;
  // Field pictures get half the vertical range, truncated toward zero: -16..15 becomes -8..7.
  ranges_.minY = structure == kField ? settings_.rangeMin / 2 : settings_.rangeMin;
  ranges_.maxY = structure == kField ? settings_.rangeMax / 2 : settings_.rangeMax;
  DeriveGeometry();

  SelectKernels(MotionKernelSetFor(settings_.cpuType));
  // The offsets depend on the stride, so they are rebuilt on each Init that picks a slot from 2
  // up; lower slots leave the old table in place.
  if (kernelIndex_ >= 2) BuildSampleOffsets(offsets_, geometry_.stride);
  SetupSearch();

  const bool yield = settings_.yield;
  if (structure == kFieldAdaptive) {
    rasterLoop_ = yield ? &CMotionEstimator::RasterFieldAdaptive<true>
                        : &CMotionEstimator::RasterFieldAdaptive<false>;
    checkerboardLoop_ = yield ? &CMotionEstimator::CheckerboardFieldAdaptive<true>
                              : &CMotionEstimator::CheckerboardFieldAdaptive<false>;
  } else {
    // Frame and field pictures run the same loops; only frames have the skip test.
    const bool skipTest = structure == kFrame;
    rasterLoop_ = yield ? &CMotionEstimator::RasterFrame<true>
                        : &CMotionEstimator::RasterFrame<false>;
    if (skipTest)
      checkerboardLoop_ = yield ? &CMotionEstimator::CheckerboardFrame<true, true>
                                : &CMotionEstimator::CheckerboardFrame<false, true>;
    else
      checkerboardLoop_ = yield ? &CMotionEstimator::CheckerboardFrame<true, false>
                                : &CMotionEstimator::CheckerboardFrame<false, false>;
  }
  // A raster scan leaves both thresholds at their previous values.
  if (scanMode_ == kCheckerboard) {
    skipThreshold_ = kCheckerboardThresholds[row].skip;
    fillThreshold_ = kCheckerboardThresholds[row].fill;
  }
  HoldCostBuffer();
}

void CMotionEstimator::DeriveGeometry() {
  const int32_t paddedWidth = settings_.paddedWidth;
  const int32_t paddedHeight = settings_.paddedHeight;
  const int32_t width = settings_.width;
  const int32_t height = settings_.height;
  MotionGeometry& g = geometry_;
  g.stride = paddedWidth;
  g.paddedHeight = paddedHeight;
  g.width = width;
  g.height = height;
  // The picture is centred in the buffer: 1080 lines in 1088 give offY = 4 and bottom = 1084.
  g.offX = (paddedWidth - width) / 2;
  g.offY = (paddedHeight - height) / 2;
  g.right = g.offX + width;
  g.bottom = g.offY + height;
  g.firstColumn = g.offX / 16;
  // Rounded up, so a macroblock the picture covers only in part is included; the first column is
  // rounded down for the same reason.
  g.lastColumn = (g.offX + width + 15) / 16 - 1;
  g.firstRow = g.offY / 16;
  g.lastRow = (g.offY + height + 15) / 16 - 1;
  // Counts the whole padded buffer, border included, because macroblock indices span it: 1920x1088
  // gives 120 columns, 68 rows and 8160 entries.
  g.columns = paddedWidth / 16;
  g.rows = paddedHeight / 16;
  g.count = g.columns * g.rows;
}

void CMotionEstimator::SetupSearch() {
  const MotionGeometry& g = geometry_;
  // In a checkerboard scan the adjacent macroblocks belong to the other colour, so the predictors
  // sit two steps away. With 120 columns, left is -2, top -240 and topRight -238, all on the same
  // colour.
  const int32_t step = scanMode_ == kCheckerboard ? 2 : 1;
  setup_.left = -step;
  setup_.top = -step * g.columns;
  setup_.topRight = -step * g.columns + step;
  setup_.minX = (g.firstColumn + step) * 16;
  setup_.maxX = (g.lastColumn - step) * 16;
  setup_.minY = (g.firstRow + step) * 16;
  const bool field = settings_.pictureStructure == kField;
  setup_.thresholdHigh = field ? 512 : 1024;
  setup_.thresholdLow = field ? 256 : 512;
}

void CMotionEstimator::SelectKernels(const MotionKernelSet& set) {
  const int32_t slot = std::clamp(kernelIndex_, 0, kKernelSlots - 1);
  UseFrameKernel(set.frame[slot]);
  UseFieldKernel(set.field[slot]);
  clearMmxState_ = set.clearMmxState;
}

// The context must follow the kernel, since each kernel keeps its early-exit state in the slot it
// names; kernels with the same stateIndex share one.
void CMotionEstimator::UseFrameKernel(MotionKernel kernel) {
  frameKernel_ = kernel;
  frameContext_.state = &kernelStates_[kernel.stateIndex];
}

void CMotionEstimator::UseFieldKernel(MotionKernel kernel) {
  fieldKernel_ = kernel;
  fieldContext_.state = &kernelStates_[kernel.stateIndex];
}

// A held buffer is kept with its contents; only a grid larger than it was divided for
// needs a new one, since the arrays would otherwise overlap and run past its end.
void CMotionEstimator::HoldCostBuffer() {
  if (costBuffer_ && geometry_.count <= costCapacity_) return;
  // Freeing first leaves null pointers and zero capacity if the allocation below fails, so the
  // next Init tries again.
  Free();
  if (geometry_.count <= 0) return;
  const size_t entries = static_cast<size_t>(geometry_.count);
  costBuffer_ = static_cast<uint32_t*>(allocator_(entries * kCostArrays * sizeof(uint32_t)));
  if (!costBuffer_) return;
  costCapacity_ = geometry_.count;
  // Array i starts i * entries in. The spacing stays that of the allocation when a smaller grid
  // reuses the buffer later.
  for (int32_t i = 0; i < kCostArrays; ++i) costArrays_[i] = costBuffer_ + i * entries;
}

// May be called repeatedly, as std::free ignores null. A Run after it writes zero vectors until
// Init allocates again.
void CMotionEstimator::Free() {
  std::free(costBuffer_);
  costBuffer_ = nullptr;
  costCapacity_ = 0;
  for (uint32_t*& array : costArrays_) array = nullptr;
}

void CMotionEstimator::BindInputs() {
  frameContext_.current = fieldContext_.current = inputs.current;
  frameContext_.reference = fieldContext_.reference = inputs.reference;
  frameContext_.stride = fieldContext_.stride = geometry_.stride;
  frameContext_.offsets = fieldContext_.offsets = &offsets_;
  // Points back at the frame arrays, which matters after a field-adaptive run has left the outputs
  // on a field's arrays.
  outputs_ = {inputs.vectors, inputs.bestCost, inputs.zeroCost};
}

void CMotionEstimator::Run() {
  ++runCount_;
  BindInputs();
  // Without a cost buffer the engine's cost outputs do not exist: report no motion.
  if (!costBuffer_) {
    WriteZeroVectors();
    return;
  }
  if (scanMode_ == kRaster)
    (this->*rasterLoop_)();
  else if (scanMode_ == kCheckerboard)
    (this->*checkerboardLoop_)();
  // Some kernel sets leave the MMX state set; the caller may use floating point next.
  if (clearMmxState_) clearMmxState_();
}

// Clears only macroblocks the picture touches; border entries and the caller's cost arrays keep
// their contents.
void CMotionEstimator::WriteZeroVectors() {
  const MotionGeometry& g = geometry_;
  MotionVector* vectors[] = {inputs.vectors, inputs.field.vectors[0], inputs.field.vectors[1]};
  for (MotionVector* out : vectors) {
    if (!out) continue;
    for (int32_t row = g.firstRow; row <= g.lastRow; ++row)
      for (int32_t column = g.firstColumn; column <= g.lastColumn; ++column)
        out[row * g.columns + column] = {0, 0};
  }
}
