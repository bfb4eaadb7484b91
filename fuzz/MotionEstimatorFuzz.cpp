// The motion estimator on arbitrary frame contents, with every setting inside the range it
// accepts: processor type 0..5, level 0..7, the three picture structures, either loop twin,
// any search range, padded sizes that are multiples of 16 holding a picture of any size up
// to them, a cost buffer that may not be had, the skip test on or off, and
// re-initialisation with other settings. Frames are allocated at exactly padded width x
// padded height bytes and every output at one entry per macroblock of the padded grid, no
// more. Every frame-structure vector must keep its block inside the padded frame, and no
// output entry outside the picture's macroblocks may be written.
//
// An input estimates at most nine frame pairs of about a million pixels in all; padded
// sizes are small unless the input asks for a large one.
//
// Input: per configuration (up to three): type, level, structure, yield, padded size in
// macroblocks (a byte below 48 gives up to 48 across or 36 down, any other byte 1..8),
// picture size, search range, allocation and skip-test switches, number of runs; per run:
// a pattern and the displacement between the two frames.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/WorkBudget.h"
#include "motion/MotionEstimator.h"
#include "tests/support/PictureFill.h"

namespace {

constexpr int32_t kUnwritten = 0x5A5A5A5A;

bool failAllocation = false;

void* CostBuffer(size_t bytes) { return failAllocation ? nullptr : std::calloc(bytes, 1); }

struct FieldArrays {
  explicit FieldArrays(size_t count)
      : type(count), vectors{std::vector<MotionVector>(count), std::vector<MotionVector>(count)},
        best{std::vector<uint32_t>(count), std::vector<uint32_t>(count)},
        zero{std::vector<uint32_t>(count), std::vector<uint32_t>(count)} {}
  std::vector<uint8_t> type;
  std::vector<MotionVector> vectors[2];
  std::vector<uint32_t> best[2];
  std::vector<uint32_t> zero[2];
};

void CheckVectors(const CMotionEstimator& estimator, const std::vector<MotionVector>& vectors,
                  bool frameVectors) {
  const MotionGeometry& g = estimator.Geometry();
  for (int32_t row = 0; row < g.rows; ++row) {
    for (int32_t column = 0; column < g.columns; ++column) {
      const MotionVector v = vectors[static_cast<size_t>(row) * g.columns + column];
      const bool inside = row >= g.firstRow && row <= g.lastRow && column >= g.firstColumn &&
                          column <= g.lastColumn;
      if (!inside) {
        FUZZ_CHECK(v.dx == kUnwritten && v.dy == kUnwritten);
      } else if (frameVectors) {
        const int32_t x = 16 * column + v.dx;
        const int32_t y = 16 * row + v.dy;
        FUZZ_CHECK(x >= 0 && x <= g.stride - 16 && y >= 0 && y <= g.paddedHeight - 16);
      }
    }
  }
}

int32_t Macroblocks(uint8_t byte, int32_t most) { return 1 + (byte < 48 ? byte % most : byte % 8); }

void Configure(CMotionEstimator& estimator, FuzzInput& in) {
  MotionSettings s;
  s.cpuType = in.Take<uint8_t>() % 6;
  s.level = in.Take<uint8_t>() % 8;
  s.pictureStructure = in.Take<uint8_t>() % 3;
  s.yield = in.TakeBool();
  s.paddedWidth = 16 * Macroblocks(in.Take<uint8_t>(), 48);
  s.paddedHeight = 16 * Macroblocks(in.Take<uint8_t>(), 36);
  s.width = 1 + in.Take<uint16_t>() % s.paddedWidth;
  s.height = 1 + in.Take<uint16_t>() % s.paddedHeight;
  s.rangeMax = in.Take<int8_t>();
  s.rangeMin = in.Take<int8_t>();
  failAllocation = in.Take<uint8_t>() == 0xFF;
  if (in.TakeBool()) estimator.Free();
  estimator.Init(s);
}

void Runs(CMotionEstimator& estimator, FuzzInput& in, WorkBudget& budget) {
  const MotionGeometry& g = estimator.Geometry();
  const size_t count = static_cast<size_t>(g.count);
  const size_t frameBytes = static_cast<size_t>(g.stride) * g.paddedHeight;
  const bool skipTest = in.TakeBool();
  const int runs = 1 + in.Take<uint8_t>() % 3;

  std::vector<uint8_t> current(frameBytes);
  std::vector<uint8_t> reference(frameBytes);
  std::vector<MotionVector> vectors(count);
  std::vector<uint32_t> ownBest(count);
  std::vector<uint32_t> ownZero(count);
  FieldArrays field(count);
  for (uint8_t& type : field.type) type = in.Take<uint8_t>() & 3;

  for (int run = 0; run < runs && budget.Take(frameBytes); ++run) {
    const std::span<const uint8_t> pattern = in.TakeBytes(in.Take<uint8_t>() % 33);
    const int32_t dx = in.Take<int8_t>() % 24;
    const int32_t dy = in.Take<int8_t>() % 24;
    testsupport::FillDisplaced(current, reference, g.stride, g.paddedHeight, pattern, dx, dy);
    for (MotionVector& v : vectors) v = {kUnwritten, kUnwritten};
    for (MotionVector& v : field.vectors[0]) v = {kUnwritten, kUnwritten};

    RunInputs& inputs = estimator.inputs;
    inputs = RunInputs();
    inputs.current = current.data();
    inputs.reference = reference.data();
    inputs.vectors = vectors.data();
    // The engine's outputs are the estimator's own cost arrays; without a cost buffer the
    // caller's arrays stand in.
    const bool held = estimator.CostArray(0) != nullptr;
    inputs.bestCost = held ? estimator.CostArray(skipTest ? 2 : 0) : ownBest.data();
    inputs.zeroCost = held ? estimator.CostArray(1) : ownZero.data();
    inputs.field.type = field.type.data();
    for (int f = 0; f < 2; ++f) {
      inputs.field.vectors[f] = field.vectors[f].data();
      inputs.field.bestCost[f] = field.best[f].data();
      inputs.field.zeroCost[f] = field.zero[f].data();
    }
    estimator.Run();

    if (estimator.PictureStructure() == 1) {
      CheckVectors(estimator, field.vectors[0], false);
    } else {
      CheckVectors(estimator, vectors, true);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  CMotionEstimator estimator(CostBuffer);
  WorkBudget budget(9, 1 << 20);
  for (int configuration = 0; configuration < 3 && (configuration == 0 || !in.Empty()); ++configuration) {
    Configure(estimator, in);
    Runs(estimator, in, budget);
  }
  return 0;
}
