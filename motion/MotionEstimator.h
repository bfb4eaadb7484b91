// The block-matching motion estimator: one whole-pixel vector per 16x16 macroblock of
// the current frame, pointing at the best-matching block of the previous frame.
//
// Its settings, everything Init derives from them, the inputs of a run and the kernels'
// early-exit states live in the object, so several estimators can work side by side.
#pragma once

#include <cstddef>
#include <cstdint>

#include "motion/MotionKernels.h"

// The block at (x, y) of the current frame matches the block at (x + dx, y + dy) of the
// reference frame.
struct MotionVector {
  int32_t dx;
  int32_t dy;
};

// Extra inputs of the field-adaptive picture structure, per macroblock; index 0 is the
// first field (rows y, y + 2, ...), index 1 the second.
struct FieldInputs {
  const uint8_t* type = nullptr;  // 2 marks a field macroblock
  MotionVector* vectors[2] = {};
  uint32_t* bestCost[2] = {};
  uint32_t* zeroCost[2] = {};
};

// Set by the caller before every Run. Frames are paddedWidth x paddedHeight bytes with
// stride paddedWidth; outputs are indexed row * macroblock columns + column.
struct RunInputs {
  const uint8_t* current = nullptr;
  const uint8_t* reference = nullptr;
  MotionVector* vectors = nullptr;
  uint32_t* bestCost = nullptr;
  uint32_t* zeroCost = nullptr;
  FieldInputs field;
};

// Where the picture sits in the padded buffer and the macroblock grid over it.
struct MotionGeometry {
  int32_t stride = 0;
  int32_t paddedHeight = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t offX = 0;
  int32_t offY = 0;
  int32_t right = 0;   // offX + width
  int32_t bottom = 0;  // offY + height
  int32_t firstColumn = 0;
  int32_t lastColumn = 0;
  int32_t firstRow = 0;
  int32_t lastRow = 0;
  int32_t columns = 0;
  int32_t rows = 0;
  int32_t count = 0;
};

struct MotionRanges {
  int32_t minX = 0;
  int32_t maxX = 0;
  int32_t minY = 0;
  int32_t maxY = 0;
};

// Neighbour offsets in macroblock indices, and in pixels where the neighbours exist: the
// left one from x >= minX, the top ones from y >= minY, the top-right one up to x <= maxX.
struct SearchSetup {
  int32_t left = 0;
  int32_t top = 0;
  int32_t topRight = 0;
  int32_t minX = 0;
  int32_t maxX = 0;
  int32_t minY = 0;
  uint32_t thresholdHigh = 1024;
  uint32_t thresholdLow = 512;
};

// Returns zero-filled memory that std::free releases, or null.
using CostBufferAllocator = void* (*)(size_t bytes);

// What an estimator is set up for; Init derives all its working state from these.
struct MotionSettings {
  int32_t paddedWidth = 0;       // frame buffer width and row stride, bytes; a multiple of 16
  int32_t paddedHeight = 0;      // frame buffer rows; a multiple of 16
  int32_t width = 0;             // the picture inside the buffer
  int32_t height = 0;
  int32_t rangeMax = 15;         // largest allowed displacement, pixels
  int32_t rangeMin = -16;        // smallest (most negative) one; 0 searches nothing
  int32_t cpuType = 0;           // which kernel set to install, 0..5
  int32_t level = 1;             // speed against quality, 0..7
  int32_t pictureStructure = 0;  // 0 frame, 1 field-adaptive, 2 field
  bool yield = false;            // the scan loops give up the processor now and then
};

class CMotionEstimator {
 public:
  static constexpr int32_t kCostArrays = 8;

  explicit CMotionEstimator(CostBufferAllocator allocator = nullptr);
  ~CMotionEstimator();
  CMotionEstimator(const CMotionEstimator&) = delete;
  CMotionEstimator& operator=(const CMotionEstimator&) = delete;

  // Takes the settings and derives the geometry, ranges, kernels, search setup and scan
  // loops from them; the first Init (or one for a larger grid) allocates the cost buffer.
  void Init(const MotionSettings& settings);
  void Run();
  void Free();
  // Hands the run inputs to the kernels and the per-macroblock operations; Run starts
  // with it, and callers of those operations on their own call it first.
  void BindInputs();

  RunInputs inputs;

  // The settings of the last Init (the constructor's before the first).
  const MotionSettings& Settings() const { return settings_; }
  // Chosen by Init from the level table: the kernel slot and 0 raster, 1 checkerboard.
  int32_t KernelIndex() const { return kernelIndex_; }
  int32_t ScanMode() const { return scanMode_; }
  // Run calls since the last Init.
  int32_t RunCount() const { return runCount_; }

  // Cost array 0..7 of the cost buffer (null while none is held).
  uint32_t* CostArray(int32_t index) const { return costArrays_[index]; }
  const MotionGeometry& Geometry() const { return geometry_; }
  const MotionRanges& Ranges() const { return ranges_; }
  const SearchSetup& Setup() const { return setup_; }
  uint32_t SkipThreshold() const { return skipThreshold_; }
  uint32_t FillThreshold() const { return fillThreshold_; }
  int32_t PictureStructure() const { return settings_.pictureStructure; }
  const MotionKernel& FrameKernel() const { return frameKernel_; }
  const MotionKernel& FieldKernel() const { return fieldKernel_; }
  const SampleOffsets& Offsets() const { return offsets_; }
  const KernelState& State(int32_t stateIndex) const { return kernelStates_[stateIndex]; }

  // Replace the kernels Init selected, for callers that script or count costs.
  void UseFrameKernel(MotionKernel kernel);
  void UseFieldKernel(MotionKernel kernel);

  // The per-macroblock operations of a run; x and y are pixel positions (16 x column,
  // 16 x row). Each writes the macroblock's best and zero cost to the current outputs.
  MotionVector PredictiveDiamondSearch(int32_t x, int32_t y);
  MotionVector NeighbourFill(int32_t column, int32_t row);
  MotionVector FieldPredictiveDiamondSearch(int32_t x, int32_t y);
  MotionVector FieldNeighbourFill(int32_t column, int32_t row, int32_t parity);

 private:
  using ScanLoop = void (CMotionEstimator::*)();

  // The outputs the per-macroblock operations read and write; the field-adaptive loops
  // point them at the arrays of the field in hand.
  struct Outputs {
    MotionVector* vectors = nullptr;
    uint32_t* bestCost = nullptr;
    uint32_t* zeroCost = nullptr;
  };

  void DeriveGeometry();
  void SetupSearch();
  void SelectKernels(const MotionKernelSet& set);
  void HoldCostBuffer();
  void WriteZeroVectors();

  MotionVector Search(const KernelContext& kernel, MotionKernelFn cost, int32_t x, int32_t y,
                      int32_t parity, bool evenVertical);
  MotionVector Fill(const KernelContext& kernel, MotionKernelFn cost, int32_t column,
                    int32_t row, int32_t parity, bool fieldNeighboursOnly);
  bool InWindow(int32_t blockX, int32_t blockY, int32_t candX, int32_t candY) const;

  template <bool kYield> void RasterFrame();
  template <bool kYield> void RasterFieldAdaptive();
  template <bool kYield, bool kSkipTest> void CheckerboardFrame();
  template <bool kYield> void CheckerboardFieldAdaptive();
  void SearchFieldAdaptive(int32_t column, int32_t row);
  void FillFieldAdaptive(int32_t column, int32_t row);
  void PointOutputsAtField(int32_t field);

  CostBufferAllocator allocator_;
  MotionSettings settings_;
  int32_t kernelIndex_ = 3;
  int32_t scanMode_ = 1;
  int32_t runCount_ = 0;
  MotionGeometry geometry_;
  MotionRanges ranges_;
  SearchSetup setup_;
  uint32_t skipThreshold_ = 2048;
  uint32_t fillThreshold_ = 1024;
  ScanLoop rasterLoop_ = nullptr;
  ScanLoop checkerboardLoop_ = nullptr;
  MotionKernel frameKernel_{};
  MotionKernel fieldKernel_{};
  void (*clearMmxState_)() = nullptr;  // of the installed kernel set
  KernelContext frameContext_;
  KernelContext fieldContext_;
  Outputs outputs_;
  SampleOffsets offsets_{};
  uint32_t* costBuffer_ = nullptr;
  int32_t costCapacity_ = 0;  // macroblocks per cost array of the held buffer
  uint32_t* costArrays_[kCostArrays] = {};
  KernelState kernelStates_[kKernelStateCount];
};
