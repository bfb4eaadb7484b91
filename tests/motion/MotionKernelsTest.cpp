// Every matching kernel that a processor type installs, checked once, at the first type
// that installs it, against a model written here from its sampling, checkpoints and stop
// values: the same call sequences (first evaluations, later ones that stop or complete,
// state resets on a new block) at two strides and against the end of a page, and the
// MMX state the sets and Run leave behind.
#include <gtest/gtest.h>
#include <mmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cpu/CpuFeatures.h"
#include "cpu/CpuType.h"
#include "motion/MotionEstimator.h"
#include "motion/MotionKernels.h"
#include "tests/support/CheckSeed.h"
#include "tests/support/PageEndBuffer.h"
#include "tests/support/X87State.h"

namespace {

struct Pixel {
  int32_t row;
  int32_t column;
};

// --- The plain sampling orders ---------------------------------------------------------

std::vector<Pixel> Order256() {
  std::vector<Pixel> order(256);
  for (int32_t r = 0; r < 16; ++r)
    for (int32_t c = 0; c < 16; ++c) order[ScanOrder256[r][c]] = {r, c};
  return order;
}

std::vector<Pixel> Order64() {
  std::vector<Pixel> order(64);
  for (int32_t r = 0; r < 8; ++r)
    for (int32_t c = 0; c < 8; ++c) order[ScanOrder64[r][c]] = {2 * r, 2 * c};
  return order;
}

// The pixels of the 256-order on even rows (and even columns), kept in that order.
std::vector<Pixel> EvenRowsOf256(bool evenColumnsToo, size_t count) {
  std::vector<Pixel> kept;
  for (const Pixel& p : Order256())
    if (p.row % 2 == 0 && (!evenColumnsToo || p.column % 2 == 0)) kept.push_back(p);
  kept.resize(count);
  return kept;
}

TEST(ScanOrder, TablesArePermutationsAndTheSixtyFourFollowTheTwoFiftySix) {
  std::set<int32_t> seen256, seen64;
  for (int32_t r = 0; r < 16; ++r)
    for (int32_t c = 0; c < 16; ++c) seen256.insert(ScanOrder256[r][c]);
  for (int32_t r = 0; r < 8; ++r)
    for (int32_t c = 0; c < 8; ++c) seen64.insert(ScanOrder64[r][c]);
  EXPECT_EQ(seen256.size(), 256u);
  EXPECT_EQ(seen64.size(), 64u);
  const std::vector<Pixel> evenEven = EvenRowsOf256(true, 64);
  const std::vector<Pixel> order64 = Order64();
  for (size_t k = 0; k < 64; ++k) {
    EXPECT_EQ(evenEven[k].row, order64[k].row) << k;
    EXPECT_EQ(evenEven[k].column, order64[k].column) << k;
  }
}

TEST(ScanOrder, SampleOffsetsFollowTheOrdersAtTheStride) {
  SampleOffsets offsets{};
  BuildSampleOffsets(offsets, 100);
  const std::vector<Pixel> order256 = Order256();
  const std::vector<Pixel> field = EvenRowsOf256(false, 128);
  const std::vector<Pixel> order64 = Order64();
  for (int32_t k = 0; k < 256; ++k) ASSERT_EQ(offsets.order256[k], order256[k].row * 100 + order256[k].column) << k;
  for (int32_t k = 0; k < 128; ++k) ASSERT_EQ(offsets.field128[k], field[k].row * 100 + field[k].column) << k;
  for (int32_t k = 0; k < 64; ++k) ASSERT_EQ(offsets.order64[k], order64[k].row * 100 + order64[k].column) << k;
}

// --- The model -------------------------------------------------------------------------

enum class Rule {
  kExact,           // the scaled sum, no state
  kRowStop,         // above the block's best after a row: best + 1
  kAtLeastPlusTwo,  // running sum reaches the profile: last total + 2
  kAtLeastScaled,   // running sum reaches the profile: last total, scaled
  kAboveStops,      // running sum exceeds the profile: 0x7FFFFFFF
};

struct Model {
  std::vector<Pixel> samples;       // in visiting order
  std::vector<size_t> checkpoints;  // number of samples summed at each checkpoint
  Rule rule;
  uint32_t scale;
};

Model Sampled(std::vector<Pixel> samples, Rule rule, uint32_t scale) {
  Model model{std::move(samples), {}, rule, scale};
  for (size_t k = 1; k <= model.samples.size(); ++k) model.checkpoints.push_back(k);
  return model;
}

// `rows` rows `rowStep` apart, every `columnStep`-th column, a checkpoint after each row.
Model Rows(int32_t rows, int32_t rowStep, int32_t columnStep, Rule rule, uint32_t scale) {
  Model model{{}, {}, rule, scale};
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < 16; c += columnStep) model.samples.push_back({r * rowStep, c});
    model.checkpoints.push_back(model.samples.size());
  }
  return model;
}

// 8-pixel segments "row L" (columns 0-7) or "row R" (8-15); checkpoints after the given
// segments, counted from 1.
Model Segments(const std::vector<Pixel>& starts, const std::vector<size_t>& after, uint32_t scale) {
  Model model{{}, {}, Rule::kAboveStops, scale};
  for (const Pixel& start : starts)
    for (int32_t c = 0; c < 8; ++c) model.samples.push_back({start.row, start.column + c});
  for (size_t segment : after) model.checkpoints.push_back(8 * segment);
  return model;
}

const std::vector<Pixel> kSegments64 = {{0, 0}, {3, 0}, {3, 8}, {6, 8}, {9, 0}, {12, 0}, {12, 8}, {15, 8}};
const std::vector<Pixel> kSegments32 = {{0, 0}, {5, 8}, {9, 0}, {14, 8}};

// What the version a processor type installs in a slot must compute.
Model ModelFor(int32_t type, bool field, int32_t slot) {
  const bool plain = type == kCpuTypePlain;
  // The MMX kernels have their own checkpoints; types 2, 4 and 5 use the byte-SAD ones.
  const bool mmx = type == kCpuTypeMmx || type == kCpuType3DNow;
  if (field) {
    switch (slot) {
      case 0: return Rows(8, 2, 1, plain ? Rule::kExact : Rule::kRowStop, 1);
      case 1: return Rows(4, 4, 2, Rule::kExact, 4);
      case 2: return Sampled(EvenRowsOf256(false, 128), Rule::kAtLeastPlusTwo, 1);
      case 3: return Sampled(EvenRowsOf256(true, 32), Rule::kAtLeastScaled, 4);
      default: return Sampled(EvenRowsOf256(true, 16), Rule::kAtLeastScaled, 8);
    }
  }
  switch (slot) {
    case 0: return Rows(16, 1, 1, plain ? Rule::kExact : Rule::kRowStop, 1);
    case 1: return Rows(8, 2, 2, Rule::kExact, 4);
    case 2: return plain ? Sampled(Order256(), Rule::kAtLeastPlusTwo, 1) : Rows(16, 1, 1, Rule::kAboveStops, 1);
    case 3:
      if (plain) return Sampled(EvenRowsOf256(true, 64), Rule::kAtLeastScaled, 4);
      return mmx ? Segments(kSegments64, {2, 4, 6, 8}, 4) : Segments(kSegments64, {3, 4, 5, 6, 7, 8}, 4);
    default:
      if (plain) return Sampled(EvenRowsOf256(true, 32), Rule::kAtLeastScaled, 8);
      return mmx ? Segments(kSegments32, {2, 4}, 8) : Segments(kSegments32, {2, 3, 4}, 8);
  }
}

// Two frames as the kernels see them.
struct FrameView {
  const uint8_t* current;
  const uint8_t* reference;
  int32_t stride;

  int32_t Diff(int32_t bx, int32_t by, int32_t cx, int32_t cy, const Pixel& p) const {
    return std::abs(current[(by + p.row) * stride + bx + p.column] - reference[(cy + p.row) * stride + cx + p.column]);
  }
};

// The model's own state and its record of which paths a call sequence took.
class ModelKernel {
 public:
  explicit ModelKernel(Model model) : model_(std::move(model)) {}

  uint32_t Cost(const FrameView& f, int32_t bx, int32_t by, int32_t cx, int32_t cy) {
    const bool first = bx != lastX_ || by != lastY_;
    if (first) {
      lastX_ = bx;
      lastY_ = by;
      best_ = INT32_MAX;
    }
    std::vector<uint32_t> partial;
    uint32_t sum = 0;
    for (size_t i = 0; i < model_.samples.size(); ++i) {
      sum += static_cast<uint32_t>(f.Diff(bx, by, cx, cy, model_.samples[i]));
      if (partial.size() == model_.checkpoints.size() || model_.checkpoints[partial.size()] != i + 1) continue;
      const size_t k = partial.size();
      switch (model_.rule) {
        case Rule::kExact: break;
        case Rule::kRowStop:
          if (static_cast<int32_t>(sum) > best_) return Stop(static_cast<uint32_t>(best_) + 1);
          break;
        case Rule::kAtLeastPlusTwo:
          if (!first && sum >= threshold_[k]) return Stop(lastTotal_ + 2);
          break;
        case Rule::kAtLeastScaled:
          if (!first && sum >= threshold_[k]) return Stop(lastTotal_ * model_.scale);
          break;
        case Rule::kAboveStops:
          if (!first && sum > threshold_[k]) return Stop(0x7FFFFFFF);
          break;
      }
      partial.push_back(sum);
    }
    if (!first) ++laterCompletions;
    if (model_.rule == Rule::kRowStop) best_ = static_cast<int32_t>(sum);
    if (model_.rule != Rule::kExact && model_.rule != Rule::kRowStop) {
      threshold_.clear();
      for (uint32_t p : partial) threshold_.push_back((7 * p + sum) / 8);
      lastTotal_ = sum;
    }
    return sum * model_.scale;
  }

  bool CanStop() const { return model_.rule != Rule::kExact; }
  const Model& model() const { return model_; }
  int32_t stops = 0;
  int32_t laterCompletions = 0;

 private:
  uint32_t Stop(uint32_t value) {
    ++stops;
    return value;
  }

  Model model_;
  int32_t lastX_ = -1;
  int32_t lastY_ = -1;
  int32_t best_ = INT32_MAX;
  std::vector<uint32_t> threshold_;
  uint32_t lastTotal_ = 0;
};

// --- The versions to check -------------------------------------------------------------

struct Version {
  int32_t type;  // the first type that installs it
  bool field;
  int32_t slot;
};

void PrintTo(const Version& v, std::ostream* os) {
  *os << "type " << v.type << (v.field ? " field" : " frame") << " slot " << v.slot;
}

std::string VersionName(const testing::TestParamInfo<Version>& info) {
  static const char* const kFrame[] = {"SadFull", "SadQuarter", "SadPde256", "SadPde64", "SadPde32"};
  static const char* const kField[] = {"FieldSadFull", "FieldSadQuarter", "FieldSadPde128", "FieldSadPde32",
                                       "FieldSadPde16"};
  const Version& v = info.param;
  return "Type" + std::to_string(v.type) + "_" + (v.field ? kField : kFrame)[v.slot];
}

const MotionKernel& Installed(const Version& v) {
  const MotionKernelSet& set = MotionKernelSetFor(v.type);
  return (v.field ? set.field : set.frame)[v.slot];
}

// Every version the six sets install, each once, with the first type that installs it.
std::vector<Version> InstalledVersions() {
  std::vector<Version> versions;
  std::set<MotionKernelFn> seen;
  for (int32_t type = kCpuTypePlain; type <= kCpuTypeSse2; ++type)
    for (bool field : {false, true})
      for (int32_t slot = 0; slot < kKernelSlots; ++slot)
        if (seen.insert(Installed({type, field, slot}).fn).second) versions.push_back({type, field, slot});
  return versions;
}

// The extended-3DNow! kernels use only the integer instructions that extended 3DNow!
// shares with SSE, so either runs them.
bool Runs(int32_t type) {
  const uint32_t have = CpuFeatures();
  uint32_t need = CpuTypeFeatures(type);
  if (type == kCpuType3DNowExt && (have & SIMD_SSE)) need = SIMD_MMX | SIMD_SSE;
  return (have & need) == need;
}

#define SKIP_UNLESS_RUNNABLE(type) \
  if (!Runs(type)) GTEST_SKIP() << "the processor cannot run the kernels of type " << (type)

uint8_t Clamped(int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// A smooth textured picture and, as reference, the same picture moved by (3, -2) with
// noise, so candidates range from near matches to unrelated blocks; the block at (16, 48)
// is also copied unmoved, so that its zero vector costs nothing. Below the picture the
// reference holds made-up candidates of the slot block, 16x16 each, with an error whose
// size changes from one 8-pixel segment to the next, so that running sums cross the
// profile at every kind of checkpoint; the first one's error is even, the profile the
// others are measured against.
struct Frames {
  static constexpr int32_t kPictureHeight = 80;
  static constexpr int32_t kSlotRows = 12;
  static constexpr Pixel kSlotBlock = {16, 16};
  static constexpr Pixel kZeroBlock = {48, 16};

  int32_t stride;
  int32_t slotColumns;
  std::vector<uint8_t> current;
  std::vector<uint8_t> reference;
  SampleOffsets offsets;

  explicit Frames(int32_t frameStride)
      : stride(frameStride),
        slotColumns(frameStride / 16),
        current(static_cast<size_t>(frameStride) * (kPictureHeight + 16 * kSlotRows)),
        reference(current.size()) {
    std::mt19937 random = CheckRandom(static_cast<uint32_t>(stride));
    std::uniform_int_distribution<int32_t> noise(-6, 6);
    std::uniform_int_distribution<int32_t> magnitude(0, 16);
    std::bernoulli_distribution negative(0.5);
    auto texture = [](int32_t x, int32_t y) {
      return 128.0 + 50.0 * std::sin(0.37 * x + 0.11 * y) + 40.0 * std::cos(0.23 * y - 0.05 * x);
    };
    for (int32_t y = 0; y < kPictureHeight; ++y)
      for (int32_t x = 0; x < stride; ++x) {
        current[At(y, x)] = Clamped(static_cast<int32_t>(texture(x, y)) + 3 * noise(random));
        reference[At(y, x)] = Clamped(static_cast<int32_t>(texture(x - 3, y + 2)) + noise(random));
      }
    for (int32_t r = 0; r < 16; ++r)
      for (int32_t c = 0; c < 16; ++c)
        reference[At(kZeroBlock.row + r, kZeroBlock.column + c)] = current[At(kZeroBlock.row + r, kZeroBlock.column + c)];
    for (int32_t n = 0; n < Slots(); ++n) {
      const Pixel slot = Slot(n);
      for (int32_t r = 0; r < 16; ++r)
        for (int32_t half = 0; half < 16; half += 8) {
          const int32_t error = n == 0 ? 8 : magnitude(random);
          for (int32_t c = half; c < half + 8; ++c)
            reference[At(slot.row + r, slot.column + c)] = Clamped(
                current[At(kSlotBlock.row + r, kSlotBlock.column + c)] + (negative(random) ? -error : error));
        }
    }
    BuildSampleOffsets(offsets, stride);
  }

  size_t At(int32_t row, int32_t column) const { return static_cast<size_t>(row) * stride + column; }
  int32_t Slots() const { return slotColumns * kSlotRows; }
  Pixel Slot(int32_t n) const { return {kPictureHeight + 16 * (n / slotColumns), 16 * (n % slotColumns)}; }
  FrameView View() const { return {current.data(), reference.data(), stride}; }
};

struct Call {
  int32_t bx, by, cx, cy;
};

// Per block: the zero vector first, then random candidates, the true match and its
// neighbours, the match again (a cost equal to the best), more random ones. Blocks
// alternate so that a block seen before starts afresh. Then each made-up candidate
// against the even profile of the first, a call for another block in between starting
// the slot block afresh.
std::vector<Call> CallSequence(const Frames& f) {
  std::mt19937 random = CheckRandom(1000 + static_cast<uint32_t>(f.stride));
  std::uniform_int_distribution<int32_t> x(0, f.stride - 16);
  std::uniform_int_distribution<int32_t> y(0, Frames::kPictureHeight - 16);
  std::vector<Call> calls;
  const Pixel blocks[] = {{16, 16}, {16, 20}, {48, 18}, {16, 16}, Frames::kZeroBlock};
  for (const Pixel& b : blocks) {
    const int32_t bx = b.column, by = b.row;
    calls.push_back({bx, by, bx, by});
    for (int32_t i = 0; i < 12; ++i) calls.push_back({bx, by, x(random), y(random)});
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx) calls.push_back({bx, by, bx + 3 + dx, by - 2 + dy});
    calls.push_back({bx, by, bx + 3, by - 2});
    for (int32_t i = 0; i < 12; ++i) calls.push_back({bx, by, x(random), y(random)});
    calls.push_back({bx, by, bx + 3, by - 2});
  }
  const Pixel b = Frames::kSlotBlock;
  const Pixel even = f.Slot(0);
  for (int32_t n = 1; n < f.Slots(); ++n) {
    const Pixel slot = f.Slot(n);
    calls.push_back({b.column, b.row, even.column, even.row});
    calls.push_back({b.column, b.row, slot.column, slot.row});
    calls.push_back({0, 0, 0, 0});
  }
  return calls;
}

// Runs the calls through the version and its model, which must agree on every cost.
::testing::AssertionResult AgreesWithTheModel(const Version& v, const FrameView& f, const SampleOffsets& offsets,
                                              const std::vector<Call>& calls, ModelKernel& model) {
  KernelState state;
  const KernelContext context{f.current, f.reference, f.stride, &offsets, &state};
  const MotionKernel& kernel = Installed(v);
  for (size_t i = 0; i < calls.size(); ++i) {
    const Call& call = calls[i];
    const uint32_t got = kernel.fn(context, call.bx, call.by, call.cx, call.cy);
    // The SSE versions leave the MMX state set, as Run clears it.
    _mm_empty();
    const uint32_t expected = model.Cost(f, call.bx, call.by, call.cx, call.cy);
    if (got != expected)
      return ::testing::AssertionFailure() << "call " << i << ": block (" << call.bx << ", " << call.by
                                           << "), candidate (" << call.cx << ", " << call.cy << "): " << got
                                           << " where the model gives " << expected;
  }
  return ::testing::AssertionSuccess();
}

class KernelVersionCheck : public testing::TestWithParam<Version> {};

TEST_P(KernelVersionCheck, MatchesTheModelOnFirstAndLaterEvaluationsAtTwoStrides) {
  const Version& v = GetParam();
  SKIP_UNLESS_RUNNABLE(v.type);
  SCOPED_TRACE(CheckSeedNote());
  // The stride the engine's pictures have, and an odd one.
  for (int32_t stride : {96, 53}) {
    SCOPED_TRACE("stride " + std::to_string(stride));
    const Frames f(stride);
    ModelKernel model(ModelFor(v.type, v.field, v.slot));
    ASSERT_TRUE(AgreesWithTheModel(v, f.View(), f.offsets, CallSequence(f), model));
    // The sequence must have reached the stop value and a completed later evaluation.
    if (model.CanStop()) {
      EXPECT_GT(model.stops, 0);
      EXPECT_GT(model.laterCompletions, 0);
    }
  }
}

// Blocks and candidates in the last rows and columns of frames that end right before an
// inaccessible page: a version that reads past the block faults.
TEST_P(KernelVersionCheck, ReadsNothingPastTheLastBlockOfTheFrame) {
  const Version& v = GetParam();
  SKIP_UNLESS_RUNNABLE(v.type);
  SCOPED_TRACE(CheckSeedNote());
  constexpr int32_t kStride = 53, kRows = 40;
  std::mt19937 random = CheckRandom(2000);
  std::vector<uint8_t> current(kStride * kRows), reference(current.size());
  for (uint8_t& p : current) p = static_cast<uint8_t>(random());
  for (size_t i = 0; i < reference.size(); ++i) reference[i] = Clamped(current[i] + static_cast<int32_t>(random() % 9) - 4);
  PageEndBuffer currentPage(current.size()), referencePage(reference.size());
  const FrameView f{currentPage.PlaceAtEnd(current), referencePage.PlaceAtEnd(reference), kStride};
  SampleOffsets offsets{};
  BuildSampleOffsets(offsets, kStride);
  constexpr int32_t kLastX = kStride - 16, kLastY = kRows - 16;
  std::vector<Call> calls;
  for (const Call& block : {Call{kLastX, kLastY, 0, 0}, Call{0, kLastY, 0, 0}, Call{kLastX, 0, 0, 0}}) {
    calls.push_back({block.bx, block.by, block.bx, block.by});
    for (int32_t i = 0; i < 8; ++i)
      calls.push_back({block.bx, block.by, static_cast<int32_t>(random() % (kLastX + 1)),
                       static_cast<int32_t>(random() % (kLastY + 1))});
    calls.push_back({block.bx, block.by, kLastX, kLastY});
  }
  ModelKernel model(ModelFor(v.type, v.field, v.slot));
  EXPECT_TRUE(AgreesWithTheModel(v, f, offsets, calls, model));
}

INSTANTIATE_TEST_SUITE_P(EveryInstalledVersion, KernelVersionCheck, testing::ValuesIn(InstalledVersions()),
                         VersionName);

// The plain sampled versions stop as soon as the running sum reaches the threshold: a first
// sample that already does so stops the evaluation at once.
TEST(PlainSampledKernels, StopValuesWhenTheFirstSampleAlreadyReachesTheProfile) {
  for (const Version& v : InstalledVersions()) {
    if (v.type != kCpuTypePlain || v.slot < 2) continue;
    SCOPED_TRACE(testing::PrintToString(v));
    const Model model = ModelFor(v.type, v.field, v.slot);
    const bool plusTwo = model.rule == Rule::kAtLeastPlusTwo;
    constexpr int32_t kStride = 48;
    std::vector<uint8_t> current(kStride * kStride, 100), reference(current.size(), 100);
    // First evaluation against (16, 16): every sampled pixel differs by 1, T = the count.
    for (int32_t r = 0; r < 16; ++r)
      for (int32_t c = 0; c < 16; ++c) reference[(16 + r) * kStride + 16 + c] = 101;
    SampleOffsets offsets{};
    BuildSampleOffsets(offsets, kStride);
    KernelState state;
    const KernelContext context{current.data(), reference.data(), kStride, &offsets, &state};
    const MotionKernelFn kernel = Installed(v).fn;
    const uint32_t total = static_cast<uint32_t>(model.samples.size());
    ASSERT_EQ(kernel(context, 16, 16, 16, 16), total * model.scale);
    // thr_0 = (7 + T) / 8; a first sample differing by that much stops at once.
    const Pixel first = model.samples[0];
    reference[(20 + first.row) * kStride + 20 + first.column] = static_cast<uint8_t>(100 + (7 + total) / 8);
    EXPECT_EQ(kernel(context, 16, 16, 20, 20), plusTwo ? total + 2 : total * model.scale);
    // A perfect candidate passes every checkpoint and becomes the new profile.
    EXPECT_EQ(kernel(context, 16, 16, 0, 0), 0u);
    EXPECT_EQ(state.lastTotal, 0u);
    // Against a zero profile every candidate stops at its first sample.
    EXPECT_EQ(kernel(context, 16, 16, 16, 16), plusTwo ? 2u : 0u);
  }
}

// The row-stopping SadFull against a best of 500: a candidate whose running sum passes 500
// in its fourth row gets best + 1, one that ties its own cost, one that improves its cost.
TEST(RowStoppingSadFull, AgainstABestOf500) {
  constexpr int32_t kStride = 32;
  std::vector<uint8_t> current(kStride * 16 * 5, 0);
  std::vector<uint8_t> reference(current.size(), 0);
  // Candidate n sits at row 16 * n; each row's sum goes into its first pixels.
  auto put = [&](int32_t candidate, std::vector<int32_t> rowSums) {
    for (size_t r = 0; r < rowSums.size(); ++r)
      for (int32_t c = 0; rowSums[r] > 0; ++c, rowSums[r] -= 250)
        reference[(16 * candidate + r) * kStride + c] = static_cast<uint8_t>(std::min(rowSums[r], 250));
  };
  for (int32_t r = 0; r < 5; ++r) reference[r * kStride] = 100;  // the first candidate: 500
  put(1, {200, 200, 100, 1, 255});                                // 501 in row 3
  put(2, {100, 100, 100, 100, 100});                              // 500
  put(3, {80, 100, 100, 100, 100});                               // 480
  struct Step {
    int32_t candidate;
    uint32_t plain;
    uint32_t rowStop;
    int32_t bestAfter;
  };
  const Step steps[] = {{0, 500, 500, 500}, {1, 756, 501, 500}, {2, 500, 500, 500}, {3, 480, 480, 480}, {1, 756, 481, 480}};
  for (int32_t type = kCpuTypePlain; type <= kCpuTypeSse2; ++type) {
    if (!Runs(type)) continue;
    KernelState state;
    const KernelContext context{current.data(), reference.data(), kStride, nullptr, &state};
    const MotionKernel& sadFull = MotionKernelSetFor(type).frame[0];
    for (const Step& step : steps) {
      const uint32_t got = sadFull.fn(context, 0, 0, 0, 16 * step.candidate);
      _mm_empty();
      EXPECT_EQ(got, type == kCpuTypePlain ? step.plain : step.rowStop)
          << "type " << type << " candidate " << step.candidate;
      if (type != kCpuTypePlain) {
        EXPECT_EQ(state.best, step.bestAfter) << "type " << type;
      }
    }
  }
}

// --- The sets and the MMX state --------------------------------------------------------

bool Same(const MotionKernelSet& a, const MotionKernelSet& b, bool field, int32_t slot) {
  const MotionKernel& x = (field ? a.field : a.frame)[slot];
  const MotionKernel& y = (field ? b.field : b.frame)[slot];
  return x.fn == y.fn && x.stateIndex == y.stateIndex;
}

// Type 3 has the MMX kernels, type 5 the SSE ones but its own SadPde32, type 4 versions of
// its own wherever a slot has accelerated versions; unknown types get the plain set.
TEST(MotionKernelSets, EachTypeInstallsItsRowOfTheVariantTable) {
  const auto& set = MotionKernelSetFor;
  for (bool field : {false, true})
    for (int32_t slot = 0; slot < kKernelSlots; ++slot) {
      SCOPED_TRACE(testing::Message() << (field ? "field" : "frame") << " slot " << slot);
      const bool accelerated = slot != 1 && (!field || slot == 0);
      EXPECT_TRUE(Same(set(3), set(1), field, slot));
      EXPECT_TRUE(Same(set(-1), set(0), field, slot));
      EXPECT_TRUE(Same(set(6), set(0), field, slot));
      EXPECT_EQ(Same(set(5), set(2), field, slot), field || slot != 4);
      EXPECT_EQ(Same(set(4), set(2), field, slot), !accelerated);
      EXPECT_EQ(Same(set(1), set(0), field, slot), !accelerated);
      EXPECT_EQ(Same(set(2), set(1), field, slot), !accelerated);
    }
}

// One state record per version: a version keeps its record on every type, and no two
// versions share one, so switching the type never hands one version another's state.
TEST(MotionKernelSets, EveryVersionOwnsOneStateRecord) {
  std::vector<MotionKernelFn> owner(kKernelStateCount, nullptr);
  std::set<MotionKernelFn> versions;
  for (int32_t type = kCpuTypePlain; type <= kCpuTypeSse2; ++type)
    for (bool field : {false, true})
      for (int32_t slot = 0; slot < kKernelSlots; ++slot) {
        const MotionKernel& kernel = Installed({type, field, slot});
        ASSERT_GE(kernel.stateIndex, 0);
        ASSERT_LT(kernel.stateIndex, kKernelStateCount);
        if (owner[kernel.stateIndex] == nullptr) owner[kernel.stateIndex] = kernel.fn;
        EXPECT_EQ(owner[kernel.stateIndex], kernel.fn) << "type " << type << " slot " << slot;
        versions.insert(kernel.fn);
      }
  std::set<MotionKernelFn> owners(owner.begin(), owner.end());
  owners.erase(nullptr);
  EXPECT_EQ(owners.size(), versions.size());
}

// The versions that clear the MMX state themselves (MMX and extended 3DNow!) leave x87
// arithmetic working on every return path, stopped or complete; the sets whose versions
// leave it set (SSE, SSE2) are the ones Run clears after.
TEST(MotionKernelSets, ClearTheMmxStateWhereTheirKernelsLeaveItSet) {
  const Frames f(96);
  const std::vector<Call> calls = CallSequence(f);
  for (int32_t type = kCpuTypePlain; type <= kCpuTypeSse2; ++type) {
    const bool leftSet = type == kCpuTypeSse || type == kCpuTypeSse2;
    EXPECT_EQ(MotionKernelSetFor(type).clearMmxState != nullptr, leftSet) << "type " << type;
    if (leftSet || !Runs(type)) continue;
    for (bool field : {false, true})
      for (int32_t slot = 0; slot < kKernelSlots; ++slot) {
        KernelState state;
        const KernelContext context{f.current.data(), f.reference.data(), f.stride, &f.offsets, &state};
        for (const Call& call : calls) {
          Installed({type, field, slot}).fn(context, call.bx, call.by, call.cx, call.cy);
          const bool usable = X87Usable();
          if (!usable) _mm_empty();  // so that the report itself prints sanely
          ASSERT_TRUE(usable) << "type " << type << (field ? " field" : " frame") << " slot " << slot;
        }
      }
  }
}

// Run returns with floating point usable whatever kernels ran: the engine uses it next.
TEST(MotionKernelSets, RunLeavesFloatingPointUsableForEveryType) {
  // A small picture (SadFull, raster) and a large one at levels 1 and 0 (SadPde64 and
  // SadPde32, checkerboard).
  struct Size {
    int32_t width, height, level;
  };
  for (const Size size : {Size{64, 48, 4}, Size{400, 304, 1}, Size{400, 304, 0}}) {
    std::mt19937 random = CheckRandom(3000);
    std::vector<uint8_t> current(static_cast<size_t>(size.width) * size.height), reference(current.size());
    for (size_t i = 0; i < current.size(); ++i) {
      current[i] = static_cast<uint8_t>(random());
      reference[i] = static_cast<uint8_t>(random());
    }
    for (int32_t type = kCpuTypePlain; type <= kCpuTypeSse2; ++type) {
      if (!Runs(type)) continue;
      CMotionEstimator estimator;
      estimator.Init({.paddedWidth = size.width, .paddedHeight = size.height, .width = size.width,
                      .height = size.height, .rangeMax = 127, .rangeMin = -127, .cpuType = type,
                      .level = size.level});
      std::vector<MotionVector> vectors(static_cast<size_t>(estimator.Geometry().count));
      estimator.inputs.current = current.data();
      estimator.inputs.reference = reference.data();
      estimator.inputs.vectors = vectors.data();
      estimator.inputs.bestCost = estimator.CostArray(0);
      estimator.inputs.zeroCost = estimator.CostArray(1);
      estimator.Run();
      const bool usable = X87Usable();
      if (!usable) _mm_empty();
      EXPECT_TRUE(usable) << "type " << type << ", " << size.width << "x" << size.height << " level " << size.level;
    }
  }
}

}  // namespace
