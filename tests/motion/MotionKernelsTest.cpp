#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "motion/MotionKernels.h"

namespace {

constexpr int32_t kStride = 48;
constexpr int32_t kRows = 48;

// Two random frames with room for a block and candidates around it.
struct Frames {
  std::vector<uint8_t> current = std::vector<uint8_t>(kStride * kRows);
  std::vector<uint8_t> reference = std::vector<uint8_t>(kStride * kRows);
  SampleOffsets offsets{};
  KernelState state;
  KernelContext context;

  explicit Frames(uint32_t seed) {
    std::mt19937 random(seed);
    for (uint8_t& p : current) p = static_cast<uint8_t>(random());
    for (uint8_t& p : reference) p = static_cast<uint8_t>(random());
    BuildSampleOffsets(offsets, kStride);
    context = {current.data(), reference.data(), kStride, &offsets, &state};
  }
  uint32_t Diff(int32_t bx, int32_t by, int32_t cx, int32_t cy, int32_t r, int32_t c) const {
    return static_cast<uint32_t>(
        std::abs(current[(by + r) * kStride + bx + c] - reference[(cy + r) * kStride + cx + c]));
  }
};

// The pixels (row, column) of a 16x16 block in the plain sampling orders, read from the
// position tables independently of the estimator's offset building.
std::vector<std::pair<int32_t, int32_t>> Order256() {
  std::vector<std::pair<int32_t, int32_t>> order(256);
  for (int32_t r = 0; r < 16; ++r)
    for (int32_t c = 0; c < 16; ++c) order[ScanOrder256[r][c]] = {r, c};
  return order;
}
std::vector<std::pair<int32_t, int32_t>> Order64() {
  std::vector<std::pair<int32_t, int32_t>> order(64);
  for (int32_t r = 0; r < 8; ++r)
    for (int32_t c = 0; c < 8; ++c) order[ScanOrder64[r][c]] = {2 * r, 2 * c};
  return order;
}

TEST(ScanOrder, TablesArePermutationsAndTheSixtyFourFollowTheTwoFiftySix) {
  std::set<int32_t> seen256, seen64;
  for (int32_t r = 0; r < 16; ++r)
    for (int32_t c = 0; c < 16; ++c) seen256.insert(ScanOrder256[r][c]);
  for (int32_t r = 0; r < 8; ++r)
    for (int32_t c = 0; c < 8; ++c) seen64.insert(ScanOrder64[r][c]);
  EXPECT_EQ(seen256.size(), 256u);
  EXPECT_EQ(seen64.size(), 64u);
  std::vector<std::pair<int32_t, int32_t>> evenEven;
  for (auto [r, c] : Order256())
    if (r % 2 == 0 && c % 2 == 0) evenEven.push_back({r, c});
  EXPECT_EQ(evenEven, Order64());
}

TEST(ScanOrder, SampleOffsetsFollowTheOrdersAtTheStride) {
  SampleOffsets offsets{};
  BuildSampleOffsets(offsets, 100);
  const auto order256 = Order256();
  const auto order64 = Order64();
  int32_t field = 0;
  for (int32_t k = 0; k < 256; ++k) {
    const auto [r, c] = order256[k];
    ASSERT_EQ(offsets.order256[k], r * 100 + c) << k;
    if (r % 2 == 0) {
      ASSERT_EQ(offsets.field128[field++], r * 100 + c) << k;
    }
  }
  EXPECT_EQ(field, 128);
  for (int32_t k = 0; k < 64; ++k)
    ASSERT_EQ(offsets.order64[k], order64[k].first * 100 + order64[k].second) << k;
}

// A reference of the plain sampled kernels: complete sums, checkpoints after every sample.
struct SampledModel {
  std::vector<std::pair<int32_t, int32_t>> samples;
  uint32_t scale;
  bool stopPlusTwo;  // stop returns T + 2, else scale * T
  std::vector<uint32_t> threshold;
  uint32_t total = 0;
  bool stopped = false;

  std::vector<uint32_t> Partials(const Frames& f, int32_t bx, int32_t by, int32_t cx,
                                 int32_t cy) const {
    std::vector<uint32_t> sums;
    uint32_t sum = 0;
    for (auto [r, c] : samples) sums.push_back(sum += f.Diff(bx, by, cx, cy, r, c));
    return sums;
  }
  uint32_t Complete(const std::vector<uint32_t>& sums) {
    total = sums.back();
    threshold.clear();
    for (uint32_t p : sums) threshold.push_back((7 * p + total) / 8);
    return total * scale;
  }
  uint32_t First(const Frames& f, int32_t bx, int32_t by, int32_t cx, int32_t cy) {
    return Complete(Partials(f, bx, by, cx, cy));
  }
  uint32_t Later(const Frames& f, int32_t bx, int32_t by, int32_t cx, int32_t cy) {
    const auto sums = Partials(f, bx, by, cx, cy);
    stopped = true;
    for (size_t k = 0; k < sums.size(); ++k)
      if (sums[k] >= threshold[k]) return stopPlusTwo ? total + 2 : total * scale;
    stopped = false;
    return Complete(sums);
  }
};

struct SampledCase {
  const char* name;
  MotionKernelFn kernel;
  bool field;
  int32_t count;
  uint32_t scale;
  bool stopPlusTwo;
};

SampledModel ModelOf(const SampledCase& k) {
  SampledModel model{{}, k.scale, k.stopPlusTwo, {}, 0, false};
  if (k.count == 256) {
    model.samples = Order256();
  } else if (k.count == 128) {
    for (auto rc : Order256())
      if (rc.first % 2 == 0) model.samples.push_back(rc);
  } else {
    const auto order = Order64();
    model.samples.assign(order.begin(), order.begin() + k.count);
  }
  return model;
}

const SampledCase kSampled[] = {
    {"SadPde256", SadPde256Plain, false, 256, 1, true},
    {"SadPde64", SadPde64Plain, false, 64, 4, false},
    {"SadPde32", SadPde32Plain, false, 32, 8, false},
    {"FieldSadPde128", FieldSadPde128Plain, true, 128, 1, true},
    {"FieldSadPde32", FieldSadPde32Plain, true, 32, 4, false},
    {"FieldSadPde16", FieldSadPde16Plain, true, 16, 8, false},
};

TEST(PlainSampledKernels, MatchTheModelOverManyCandidatesOfSeveralBlocks) {
  for (const SampledCase& k : kSampled) {
    SCOPED_TRACE(k.name);
    for (uint32_t seed = 1; seed <= 4; ++seed) {
      Frames f(seed);
      SampledModel model = ModelOf(k);
      std::mt19937 random(seed * 77);
      // The reference is the current frame with a little noise: candidates at the block's
      // own position are good, the others poor.
      f.reference = f.current;
      for (uint8_t& p : f.reference)
        if (random() % 4 == 0) p = static_cast<uint8_t>(p + random() % 9);
      int stops = 0, completes = 0;
      for (int32_t block = 0; block < 3; ++block) {
        const int32_t bx = 8 + block * 3, by = 12 - block;
        // A poor first candidate, so that later ones both stop and pass every checkpoint.
        ASSERT_EQ(k.kernel(f.context, bx, by, bx + 4, by + 4),
                  model.First(f, bx, by, bx + 4, by + 4));
        EXPECT_EQ(f.state.lastBlockX, bx);
        EXPECT_EQ(f.state.lastBlockY, by);
        for (int32_t i = 0; i < 40; ++i) {
          const int32_t cx = bx + static_cast<int32_t>(random() % 5) - 2;
          const int32_t cy = by + static_cast<int32_t>(random() % 5) - 2;
          const uint32_t expected = model.Later(f, bx, by, cx, cy);
          ASSERT_EQ(k.kernel(f.context, bx, by, cx, cy), expected) << "candidate " << i;
          (model.stopped ? stops : completes) += 1;
        }
      }
      EXPECT_GT(stops, 0);
      EXPECT_GT(completes, 0);
    }
  }
}

TEST(PlainSampledKernels, StopValuesWhenTheFirstSampleAlreadyReachesTheProfile) {
  for (const SampledCase& k : kSampled) {
    SCOPED_TRACE(k.name);
    Frames f(9);
    std::fill(f.current.begin(), f.current.end(), 100);
    std::fill(f.reference.begin(), f.reference.end(), 100);
    // First evaluation against (16, 16): every sampled pixel differs by 1, T = count.
    for (int32_t r = 0; r < 16; ++r)
      for (int32_t c = 0; c < 16; ++c) f.reference[(16 + r) * kStride + 16 + c] = 101;
    const uint32_t total = static_cast<uint32_t>(k.count);
    ASSERT_EQ(k.kernel(f.context, 16, 16, 16, 16), total * k.scale);
    // thr_0 = (7 + T) / 8; a first sample differing by that much stops at once.
    const auto first = ModelOf(k).samples[0];
    const uint32_t thr0 = (7 + total) / 8;
    f.reference[(20 + first.first) * kStride + 20 + first.second] = static_cast<uint8_t>(100 + thr0);
    const uint32_t stop = k.stopPlusTwo ? total + 2 : total * k.scale;
    EXPECT_EQ(k.kernel(f.context, 16, 16, 20, 20), stop);
    // A perfect candidate passes every checkpoint and becomes the new profile.
    EXPECT_EQ(k.kernel(f.context, 16, 16, 0, 0), 0u);
    EXPECT_EQ(f.state.lastTotal, 0u);
    // Against a zero profile every candidate stops at its first sample.
    EXPECT_EQ(k.kernel(f.context, 16, 16, 16, 16), k.stopPlusTwo ? 2u : 0u);
  }
}

TEST(PlainSampledKernels, ABlockInBetweenMakesTheNextCallAFirstEvaluationAgain) {
  Frames f(3);
  SampledModel model = ModelOf(kSampled[1]);
  const uint32_t first = SadPde64Plain(f.context, 8, 8, 8, 8);
  EXPECT_EQ(first, model.First(f, 8, 8, 8, 8));
  SadPde64Plain(f.context, 24, 8, 24, 8);
  // Against its own earlier profile this candidate could stop; as a first evaluation it
  // returns its complete cost.
  EXPECT_EQ(SadPde64Plain(f.context, 8, 8, 10, 9), model.First(f, 8, 8, 10, 9));
}

TEST(PlainExactKernels, SumTheirRowsAndColumnsWithTheirScale) {
  struct Case {
    const char* name;
    MotionKernelFn kernel;
    int32_t rowStep, rows, columnStep;
    uint32_t scale;
  };
  const Case cases[] = {{"SadFull", SadFullPlain, 1, 16, 1, 1},
                        {"SadQuarter", SadQuarterPlain, 2, 8, 2, 4},
                        {"FieldSadFull", FieldSadFullPlain, 2, 8, 1, 1},
                        {"FieldSadQuarter", FieldSadQuarterPlain, 4, 4, 2, 4}};
  Frames f(5);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    for (auto [bx, by, cx, cy] : {std::array{8, 8, 8, 8}, std::array{8, 9, 13, 4},
                                  std::array{16, 16, 30, 31}}) {
      uint32_t sum = 0;
      for (int32_t r = 0; r < k.rows; ++r)
        for (int32_t c = 0; c < 16; c += k.columnStep) sum += f.Diff(bx, by, cx, cy, r * k.rowStep, c);
      // Repeated calls never stop early: the plain exact kernels keep no state.
      for (int32_t repeat = 0; repeat < 2; ++repeat)
        EXPECT_EQ(k.kernel(f.context, bx, by, cx, cy), sum * k.scale);
    }
  }
}

TEST(MotionKernelTables, TypeThreeIsTypeOneAndNoTwoVersionsShareAState) {
  const MotionKernelSet& one = MotionKernelSetFor(1);
  const MotionKernelSet& three = MotionKernelSetFor(3);
  for (int32_t slot = 0; slot < kKernelSlots; ++slot) {
    EXPECT_EQ(one.frame[slot].fn, three.frame[slot].fn) << slot;
    EXPECT_EQ(one.field[slot].fn, three.field[slot].fn) << slot;
  }
  std::map<int32_t, MotionKernelFn> owner;
  for (int32_t type = 0; type < 6; ++type) {
    const MotionKernelSet& set = MotionKernelSetFor(type);
    for (const MotionKernel* table : {set.frame, set.field})
      for (int32_t slot = 0; slot < kKernelSlots; ++slot) {
        const MotionKernel& k = table[slot];
        ASSERT_GE(k.stateIndex, 0);
        ASSERT_LT(k.stateIndex, kKernelStateCount);
        auto [it, fresh] = owner.emplace(k.stateIndex, k.fn);
        EXPECT_EQ(it->second, k.fn) << "type " << type << " slot " << slot;
      }
  }
  EXPECT_EQ(&MotionKernelSetFor(-1), &MotionKernelSetFor(0));
  EXPECT_EQ(&MotionKernelSetFor(6), &MotionKernelSetFor(0));
}

}  // namespace
