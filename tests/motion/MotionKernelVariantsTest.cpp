// Every installed matching kernel of every processor type against a model written here
// from the documented sampling, checkpoints and stop values, on the same call sequences:
// first evaluations, later ones that stop or complete, and state resets on a new block.
#include <gtest/gtest.h>
#include <mmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "motion/MotionKernels.h"

namespace {

struct Pixel {
  int32_t row;
  int32_t column;
};

enum class Rule {
  Exact,             // the scaled sum, no state
  RowStop,           // above the block's best after a row: best + 1
  AtLeastPlusTwo,    // running sum reaches the profile: last total + 2
  AtLeastScaled,     // running sum reaches the profile: last total, scaled
  AboveStops,        // running sum exceeds the profile: 0x7FFFFFFF
};

struct Model {
  std::vector<Pixel> samples;        // in visiting order
  std::vector<size_t> checkpoints;   // number of samples summed at each checkpoint
  Rule rule;
  uint32_t scale;
};

std::vector<Pixel> Order256() {
  std::vector<Pixel> order(256);
  for (int32_t r = 0; r < 16; ++r)
    for (int32_t c = 0; c < 16; ++c) order[ScanOrder256[r][c]] = {r, c};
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

std::vector<size_t> EverySample(size_t count) {
  std::vector<size_t> checkpoints;
  for (size_t k = 1; k <= count; ++k) checkpoints.push_back(k);
  return checkpoints;
}

Model Sampled(std::vector<Pixel> samples, Rule rule, uint32_t scale) {
  const size_t count = samples.size();
  return {std::move(samples), EverySample(count), rule, scale};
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
Model Segments(std::vector<Pixel> starts, std::vector<size_t> after, uint32_t scale) {
  Model model{{}, {}, Rule::AboveStops, scale};
  for (const Pixel& start : starts)
    for (int32_t c = 0; c < 8; ++c) model.samples.push_back({start.row, start.column + c});
  for (size_t segment : after) model.checkpoints.push_back(8 * segment);
  return model;
}

const std::vector<Pixel> kSegments64 = {{0, 0}, {3, 0}, {3, 8}, {6, 8},
                                        {9, 0}, {12, 0}, {12, 8}, {15, 8}};
const std::vector<Pixel> kSegments32 = {{0, 0}, {5, 8}, {9, 0}, {14, 8}};

// What the installed version of a slot must compute on processor type `type`.
Model ModelFor(int32_t type, bool field, int32_t slot) {
  const bool plain = type == 0;
  const bool mmx = type == 1 || type == 3;  // 2, 4 and 5 use the byte-SAD checkpoints
  if (field) {
    switch (slot) {
      case 0: return Rows(8, 2, 1, plain ? Rule::Exact : Rule::RowStop, 1);
      case 1: return Rows(4, 4, 2, Rule::Exact, 4);
      case 2: return Sampled(EvenRowsOf256(false, 128), Rule::AtLeastPlusTwo, 1);
      case 3: return Sampled(EvenRowsOf256(true, 32), Rule::AtLeastScaled, 4);
      default: return Sampled(EvenRowsOf256(true, 16), Rule::AtLeastScaled, 8);
    }
  }
  switch (slot) {
    case 0: return Rows(16, 1, 1, plain ? Rule::Exact : Rule::RowStop, 1);
    case 1: return Rows(8, 2, 2, Rule::Exact, 4);
    case 2:
      return plain ? Sampled(Order256(), Rule::AtLeastPlusTwo, 1)
                   : Rows(16, 1, 1, Rule::AboveStops, 1);
    case 3:
      if (plain) return Sampled(EvenRowsOf256(true, 64), Rule::AtLeastScaled, 4);
      return mmx ? Segments(kSegments64, {2, 4, 6, 8}, 4)
                 : Segments(kSegments64, {3, 4, 5, 6, 7, 8}, 4);
    default:
      if (plain) return Sampled(EvenRowsOf256(true, 32), Rule::AtLeastScaled, 8);
      return mmx ? Segments(kSegments32, {2, 4}, 8) : Segments(kSegments32, {2, 3, 4}, 8);
  }
}

struct Frames {
  static constexpr int32_t kStride = 96;
  static constexpr int32_t kPictureHeight = 80;
  // Below the picture, the reference holds made-up candidates of one block, 16x16 each.
  static constexpr int32_t kSlotColumns = kStride / 16;
  static constexpr int32_t kSlotRows = 12;
  static constexpr int32_t kHeight = kPictureHeight + 16 * kSlotRows;
  static constexpr Pixel kSlotBlock = {16, 64};

  std::vector<uint8_t> current = std::vector<uint8_t>(kStride * kHeight);
  std::vector<uint8_t> reference = std::vector<uint8_t>(kStride * kHeight);
  SampleOffsets offsets;

  static Pixel Slot(int32_t n) {
    return {kPictureHeight + 16 * (n / kSlotColumns), 16 * (n % kSlotColumns)};
  }
  int32_t Diff(int32_t bx, int32_t by, int32_t cx, int32_t cy, const Pixel& p) const {
    return std::abs(current[(by + p.row) * kStride + bx + p.column] -
                    reference[(cy + p.row) * kStride + cx + p.column]);
  }
};

uint8_t Clamped(int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// A smooth textured picture and, as reference, the same picture moved by (3, -2) with
// noise, so candidates range from near matches to unrelated blocks; the block at (48, 48)
// is also copied unmoved, so that its zero vector costs nothing. The made-up candidates
// are the slot block with an error whose size changes from one 8-pixel segment to the
// next, so that running sums cross the profile at every kind of checkpoint; the first
// one's error is even, the profile the others are measured against.
const Frames& TestFrames() {
  static const Frames frames = [] {
    Frames f;
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> noise(-6, 6);
    std::uniform_int_distribution<int32_t> magnitude(0, 16);
    std::bernoulli_distribution negative(0.5);
    auto texture = [](int32_t x, int32_t y) {
      return 128.0 + 50.0 * std::sin(0.37 * x + 0.11 * y) + 40.0 * std::cos(0.23 * y - 0.05 * x);
    };
    for (int32_t y = 0; y < Frames::kPictureHeight; ++y)
      for (int32_t x = 0; x < Frames::kStride; ++x) {
        const int32_t at = y * Frames::kStride + x;
        f.current[at] = Clamped(static_cast<int32_t>(texture(x, y)) + 3 * noise(random));
        f.reference[at] = Clamped(static_cast<int32_t>(texture(x - 3, y + 2)) + noise(random));
      }
    auto at = [](int32_t row, int32_t column) { return row * Frames::kStride + column; };
    for (int32_t r = 0; r < 16; ++r)
      for (int32_t c = 0; c < 16; ++c) f.reference[at(48 + r, 48 + c)] = f.current[at(48 + r, 48 + c)];
    const Pixel b = Frames::kSlotBlock;
    for (int32_t n = 0; n < Frames::kSlotColumns * Frames::kSlotRows; ++n) {
      const Pixel slot = Frames::Slot(n);
      for (int32_t r = 0; r < 16; ++r)
        for (int32_t half = 0; half < 16; half += 8) {
          const int32_t error = n == 0 ? 8 : magnitude(random);
          for (int32_t c = half; c < half + 8; ++c)
            f.reference[at(slot.row + r, slot.column + c)] = Clamped(
                f.current[at(b.row + r, b.column + c)] + (negative(random) ? -error : error));
        }
    }
    BuildSampleOffsets(f.offsets, Frames::kStride);
    return f;
  }();
  return frames;
}

// The model's own state and its record of which paths a call sequence took.
class ModelKernel {
 public:
  explicit ModelKernel(Model model) : model_(std::move(model)) {}

  uint32_t Cost(const Frames& f, int32_t bx, int32_t by, int32_t cx, int32_t cy) {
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
      if (partial.size() == model_.checkpoints.size() || model_.checkpoints[partial.size()] != i + 1)
        continue;
      const size_t k = partial.size();
      switch (model_.rule) {
        case Rule::Exact: break;
        case Rule::RowStop:
          if (static_cast<int32_t>(sum) > best_) return Stop(static_cast<uint32_t>(best_) + 1);
          break;
        case Rule::AtLeastPlusTwo:
          if (!first && sum >= threshold_[k]) return Stop(lastTotal_ + 2);
          break;
        case Rule::AtLeastScaled:
          if (!first && sum >= threshold_[k]) return Stop(lastTotal_ * model_.scale);
          break;
        case Rule::AboveStops:
          if (!first && sum > threshold_[k]) return Stop(0x7FFFFFFF);
          break;
      }
      partial.push_back(sum);
    }
    if (!first) ++laterCompletions;
    if (model_.rule == Rule::RowStop) best_ = static_cast<int32_t>(sum);
    if (model_.rule != Rule::Exact && model_.rule != Rule::RowStop) {
      threshold_.clear();
      for (uint32_t p : partial) threshold_.push_back((7 * p + sum) / 8);
      lastTotal_ = sum;
    }
    return sum * model_.scale;
  }

  bool CanStop() const { return model_.rule != Rule::Exact; }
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

struct Call {
  int32_t bx, by, cx, cy;
};

// Per block: the zero vector first, then random candidates, the true match and its
// neighbours, the match again (a cost equal to the best), more random ones. Blocks
// alternate so that a block seen before starts afresh.
std::vector<Call> CallSequence() {
  std::mt19937 random(11);
  std::uniform_int_distribution<int32_t> x(0, Frames::kStride - 16);
  std::uniform_int_distribution<int32_t> y(0, Frames::kPictureHeight - 16);
  std::vector<Call> calls;
  const Pixel blocks[] = {{16, 16}, {32, 16}, {32, 48}, {16, 16}, {48, 48}};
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
  // Each made-up candidate against the even profile of the first: a call for another
  // block in between starts the slot block afresh.
  const Pixel b = Frames::kSlotBlock;
  const Pixel even = Frames::Slot(0);
  for (int32_t n = 1; n < Frames::kSlotColumns * Frames::kSlotRows; ++n) {
    const Pixel slot = Frames::Slot(n);
    calls.push_back({b.column, b.row, even.column, even.row});
    calls.push_back({b.column, b.row, slot.column, slot.row});
    calls.push_back({0, 0, 0, 0});
  }
  return calls;
}

struct Version {
  int32_t type;
  bool field;
  int32_t slot;
};

void PrintTo(const Version& v, std::ostream* os) {
  *os << "type " << v.type << (v.field ? " field" : " frame") << " slot " << v.slot;
}

std::string VersionName(const testing::TestParamInfo<Version>& info) {
  static const char* const kFrame[] = {"SadFull", "SadQuarter", "SadPde256", "SadPde64",
                                       "SadPde32"};
  static const char* const kField[] = {"FieldSadFull", "FieldSadQuarter", "FieldSadPde128",
                                       "FieldSadPde32", "FieldSadPde16"};
  const Version& v = info.param;
  return "Type" + std::to_string(v.type) + "_" + (v.field ? kField : kFrame)[v.slot];
}

std::vector<Version> AllVersions() {
  std::vector<Version> versions;
  for (int32_t type = 0; type <= 5; ++type)
    for (bool field : {false, true})
      for (int32_t slot = 0; slot < kKernelSlots; ++slot) versions.push_back({type, field, slot});
  return versions;
}

const MotionKernel& Installed(const Version& v) {
  const MotionKernelSet& set = MotionKernelSetFor(v.type);
  return (v.field ? set.field : set.frame)[v.slot];
}

class KernelVersionTest : public testing::TestWithParam<Version> {};

TEST_P(KernelVersionTest, MatchesTheModelOnFirstAndLaterEvaluations) {
  const Frames& f = TestFrames();
  KernelState state;
  const KernelContext context{f.current.data(), f.reference.data(), Frames::kStride, &f.offsets,
                              &state};
  const MotionKernel& kernel = Installed(GetParam());
  ModelKernel model(ModelFor(GetParam().type, GetParam().field, GetParam().slot));
  int32_t index = 0;
  for (const Call& call : CallSequence()) {
    const uint32_t got = kernel.fn(context, call.bx, call.by, call.cx, call.cy);
    // The SSE versions leave the MMX state set, as Run does; clear it as its caller does.
    _mm_empty();
    ASSERT_EQ(got, model.Cost(f, call.bx, call.by, call.cx, call.cy))
        << "call " << index << ": block (" << call.bx << ", " << call.by << "), candidate ("
        << call.cx << ", " << call.cy << ")";
    ++index;
  }
  // The sequence must have reached the stop value and a completed later evaluation.
  if (model.CanStop()) {
    EXPECT_GT(model.stops, 0);
    EXPECT_GT(model.laterCompletions, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryProcessorType, KernelVersionTest, testing::ValuesIn(AllVersions()),
                         VersionName);

// Versions that clear the MMX state themselves (MMX and extended 3DNow!) must leave x87
// arithmetic working on every return path, stopped or complete.
TEST(KernelMmxStateTest, MmxAndExtended3DNowVersionsLeaveFloatingPointUsable) {
  const Frames& f = TestFrames();
  for (int32_t type : {1, 3, 4})
    for (const Version& v : AllVersions()) {
      if (v.type != type) continue;
      KernelState state;
      const KernelContext context{f.current.data(), f.reference.data(), Frames::kStride,
                                  &f.offsets, &state};
      for (const Call& call : CallSequence()) {
        Installed(v).fn(context, call.bx, call.by, call.cx, call.cy);
        volatile long double three = 3;
        const long double nine = three * three;
        if (nine != 9) _mm_empty();  // so that the report itself prints sanely
        ASSERT_EQ(static_cast<double>(nine), 9.0)
            << "type " << type << (v.field ? " field" : " frame") << " slot " << v.slot;
      }
    }
}

// The documented example of the row-stopping SadFull: best 500, then a candidate whose
// running sum passes 500 in its fourth row, one that ties and one that improves.
TEST(RowStoppingSadFullTest, AgainstABestOf500) {
  constexpr int32_t kStride = 32;
  std::vector<uint8_t> current(kStride * 16 * 5, 0);
  std::vector<uint8_t> reference(current.size(), 0);
  // Candidate n sits at row 16 * n; each row's sum goes into its first pixels.
  auto put = [&](int32_t candidate, std::vector<int32_t> rowSums) {
    for (size_t r = 0; r < rowSums.size(); ++r)
      for (int32_t c = 0; rowSums[r] > 0; ++c, rowSums[r] -= 250)
        reference[(16 * candidate + r) * kStride + c] =
            static_cast<uint8_t>(std::min(rowSums[r], 250));
  };
  put(0, std::vector<int32_t>(16, 0));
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
  const Step steps[] = {{0, 500, 500, 500}, {1, 756, 501, 500}, {2, 500, 500, 500},
                        {3, 480, 480, 480}, {1, 756, 481, 480}};
  for (int32_t type = 0; type <= 5; ++type) {
    KernelState state;
    const KernelContext context{current.data(), reference.data(), kStride, nullptr, &state};
    const MotionKernel& sadFull = MotionKernelSetFor(type).frame[0];
    for (const Step& step : steps) {
      const uint32_t got = sadFull.fn(context, 0, 0, 0, 16 * step.candidate);
      _mm_empty();
      EXPECT_EQ(got, type == 0 ? step.plain : step.rowStop)
          << "type " << type << " candidate " << step.candidate;
      if (type != 0) {
        EXPECT_EQ(state.best, step.bestAfter) << "type " << type;
      }
    }
  }
}

TEST(KernelTablesTest, TypesShareVersionsOnlyWhereDocumented) {
  auto same = [](const MotionKernelSet& a, const MotionKernelSet& b, bool field, int32_t slot) {
    const MotionKernel& x = (field ? a.field : a.frame)[slot];
    const MotionKernel& y = (field ? b.field : b.frame)[slot];
    return x.fn == y.fn && x.stateIndex == y.stateIndex;
  };
  const auto& set = MotionKernelSetFor;
  for (bool field : {false, true})
    for (int32_t slot = 0; slot < kKernelSlots; ++slot) {
      EXPECT_TRUE(same(set(3), set(1), field, slot)) << field << slot;
      EXPECT_TRUE(same(set(-1), set(0), field, slot)) << field << slot;
      EXPECT_TRUE(same(set(6), set(0), field, slot)) << field << slot;
      EXPECT_EQ(same(set(5), set(2), field, slot), field || slot != 4) << field << slot;
      // The byte-SAD versions of types 2 and 4 differ in code, not in results.
      const bool accelerated = slot != 1 && (!field || slot == 0);
      EXPECT_EQ(same(set(4), set(2), field, slot), !accelerated) << field << slot;
      EXPECT_EQ(same(set(1), set(0), field, slot), !accelerated) << field << slot;
    }
}

// One state record per version: a version keeps its record on every type, and no two
// versions share one, so switching the type never hands one version another's state.
TEST(KernelTablesTest, EveryVersionOwnsOneStateRecord) {
  std::vector<MotionKernelFn> owner(kKernelStateCount, nullptr);
  std::set<MotionKernelFn> versions;
  for (const Version& v : AllVersions()) {
    const MotionKernel& kernel = Installed(v);
    ASSERT_GE(kernel.stateIndex, 0);
    ASSERT_LT(kernel.stateIndex, kKernelStateCount);
    if (owner[kernel.stateIndex] == nullptr) owner[kernel.stateIndex] = kernel.fn;
    EXPECT_EQ(owner[kernel.stateIndex], kernel.fn) << VersionName({v, 0});
    versions.insert(kernel.fn);
  }
  std::set<MotionKernelFn> owners(owner.begin(), owner.end());
  owners.erase(nullptr);
  EXPECT_EQ(owners.size(), versions.size());
}

TEST(ScanOrderTest, The256OrderVisitsEveryPixelOnce) {
  std::array<int32_t, 256> seen{};
  for (int32_t r = 0; r < 16; ++r)
    for (int32_t c = 0; c < 16; ++c) ++seen[ScanOrder256[r][c]];
  for (int32_t position = 0; position < 256; ++position) EXPECT_EQ(seen[position], 1) << position;
}

}  // namespace
