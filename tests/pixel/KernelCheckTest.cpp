// Every SIMD variant that the real table installs, checked once at the lowest feature mask
// of the ladder that installs it, against the plain variant of its slot: the same random
// inputs at many sizes and misalignments, outputs compared byte for byte, guard bytes
// around the destination, sources that end against an inaccessible page, and the x87 state
// checked after every call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cpu/CpuFeatures.h"
#include "pixel/InstalledKernels.h"
#include "tests/support/CheckSeed.h"
#include "tests/support/PageEndBuffer.h"
#include "tests/support/X87State.h"

namespace {

constexpr size_t kGuardBytes = 32;

// A destination of size bytes, misalignment bytes past a 16-byte boundary, with guard bytes
// on both sides. Every byte starts from the same pattern for every variant, so the bytes a
// kernel must leave as they were are compared too.
class Canvas {
 public:
  Canvas(size_t size, size_t misalignment) : size_(size), storage_(size + 2 * kGuardBytes + 16) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(storage_.data()) + kGuardBytes;
    window_ = storage_.data() + ((misalignment - at) & 15);
    for (size_t i = 0; i < WindowSize(); ++i) window_[i] = Pattern(i);
  }
  uint8_t* data() { return window_ + kGuardBytes; }

  // Offset from data() of the first byte that differs from other's, if any.
  bool FirstDifference(const Canvas& other, std::ptrdiff_t& at) const {
    const auto [mine, theirs] = std::mismatch(window_, window_ + WindowSize(), other.window_);
    at = (mine - window_) - static_cast<std::ptrdiff_t>(kGuardBytes);
    return mine != window_ + WindowSize();
  }
  bool GuardsIntact() const {
    for (size_t i = 0; i < kGuardBytes; ++i)
      if (window_[i] != Pattern(i) || window_[kGuardBytes + size_ + i] != Pattern(kGuardBytes + size_ + i))
        return false;
    return true;
  }

 private:
  size_t WindowSize() const { return size_ + 2 * kGuardBytes; }
  uint8_t Pattern(size_t i) const { return static_cast<uint8_t>((i * 0x9E3779B1u + size_) >> 11); }

  size_t size_;
  std::vector<uint8_t> storage_;
  uint8_t* window_;
};

::testing::AssertionResult SameOutput(const Canvas& expected, const Canvas& actual, const std::string& what) {
  if (!actual.GuardsIntact()) return ::testing::AssertionFailure() << what << ": wrote outside the destination";
  std::ptrdiff_t at = 0;
  if (expected.FirstDifference(actual, at))
    return ::testing::AssertionFailure() << what << ": first differing destination byte " << at;
  if (!X87Usable()) return ::testing::AssertionFailure() << what << ": left the MMX state set";
  return ::testing::AssertionSuccess();
}

// Uniform bytes, or only 0 and 255, which drive sums and products to their limits.
std::vector<uint8_t> RandomBytes(size_t n, bool extremes, std::mt19937& rng) {
  std::vector<uint8_t> bytes(n);
  for (auto& b : bytes) b = extremes ? static_cast<uint8_t>(rng() & 1 ? 255 : 0) : static_cast<uint8_t>(rng());
  return bytes;
}

constexpr int32_t kSmallest = -64;
constexpr int32_t kSmallLimit = 300;

// Every size from kSmallest to kSmallLimit, then the given larger ones.
std::vector<int32_t> Sizes(std::initializer_list<int32_t> larger) {
  std::vector<int32_t> sizes;
  for (int32_t n = kSmallest; n <= kSmallLimit; ++n) sizes.push_back(n);
  sizes.insert(sizes.end(), larger);
  return sizes;
}

// Source and destination misalignments: every pair for small sizes, sixteen pairs that
// cover every source and every destination misalignment for larger ones.
std::vector<std::pair<size_t, size_t>> Misalignments(bool small) {
  std::vector<std::pair<size_t, size_t>> pairs;
  for (size_t s = 0; s < 16; ++s)
    if (small)
      for (size_t d = 0; d < 16; ++d) pairs.emplace_back(s, d);
    else
      pairs.emplace_back(s, (s * 7 + 3) % 16);
  return pairs;
}

// A variant the table installs, the plain variant of its slot to check it against, and
// its name.
template <typename Fn>
struct Candidate {
  InstalledKernel<Fn> installed;
  Fn reference;
  PixelKernelName name;
};

// The variants a slot's table takes on as the mask climbs the ladder, each once.
template <typename Fn>
std::vector<Candidate<Fn>> Candidates(Fn PixelKernelTable::*slot) {
  const std::vector<InstalledKernel<Fn>> installed = InstalledKernels(slot);
  std::vector<Candidate<Fn>> candidates;
  for (size_t i = 1; i < installed.size(); ++i)
    candidates.push_back({installed[i], installed[0].fn, NameOfPixelKernel(installed[i].fn)});
  return candidates;
}

// Names the candidate in ctest's listing rather than printing its bytes.
template <typename Fn>
void PrintTo(const Candidate<Fn>& c, std::ostream* os) {
  *os << c.name.slot << "/" << c.name.variant;
}

template <typename Param>
std::string CandidateName(const ::testing::TestParamInfo<Param>& info) {
  return std::string(info.param.name.slot) + "_" + info.param.name.variant;
}

std::string Describe(const PixelKernelName& name, const std::string& size, size_t s, size_t d) {
  return std::string(name.slot) + "/" + name.variant + " " + size + " source+" + std::to_string(s) +
         " destination+" + std::to_string(d);
}

// Skips what the processor cannot run, and names the seed in every failure.
#define PREPARE_CHECK(candidate)                                                     \
  if ((CpuFeatures() & (candidate).installed.mask) != (candidate).installed.mask)    \
    GTEST_SKIP() << "the processor lacks " << (candidate).name.variant;             \
  SCOPED_TRACE(CheckSeedNote())

// --- CopyBytes -------------------------------------------------------------------------

class CopyBytesCheck : public ::testing::TestWithParam<Candidate<CopyBytesFn>> {};

TEST_P(CopyBytesCheck, CopiesLikeMemcpyInEverySizeClass) {
  const auto& c = GetParam();
  PREPARE_CHECK(c);
  // Around the edges of the size classes: short copies, the unaligned range above 32 KiB,
  // the switch to non-temporal stores at 1024 blocks, the chunked reads from 3152 blocks.
  const std::vector<int32_t> sizes = Sizes({1023, 4096, 32767, 32768, 32769, 32775, 65535, 65536, 65537, 65543,
                                            1024 * 64 - 1, 1024 * 64 + 71, 3151 * 64 + 63, 3152 * 64,
                                            3152 * 64 + 7, 3152 * 64 + 100, 3280 * 64 + 100, (4 << 20) + 5});
  std::mt19937 rng = CheckRandom(1);
  PageEndBuffer source((4 << 20) + 5);
  for (int32_t n : sizes) {
    const auto input = RandomBytes(static_cast<size_t>(std::max(n, 0)), false, rng);
    for (auto [s, d] : Misalignments(n <= kSmallLimit)) {
      const uint8_t* src = source.Place(input, s);
      Canvas expected(input.size(), d), actual(input.size(), d);
      c.reference(expected.data(), src, n);
      c.installed.fn(actual.data(), src, n);
      ASSERT_TRUE(SameOutput(expected, actual, Describe(c.name, "n=" + std::to_string(n), s, d)));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, CopyBytesCheck, ::testing::ValuesIn(Candidates(&PixelKernelTable::CopyBytes)),
                         CandidateName<Candidate<CopyBytesFn>>);

// --- SumAbsDiff ------------------------------------------------------------------------

class SumAbsDiffCheck : public ::testing::TestWithParam<Candidate<SumAbsDiffFn>> {};

TEST_P(SumAbsDiffCheck, SumsLikeTheByteLoop) {
  const auto& c = GetParam();
  PREPARE_CHECK(c);
  std::mt19937 rng = CheckRandom(2);
  const int32_t largest = (4 << 20) + 7;
  PageEndBuffer first(largest), second(largest);
  for (int32_t n : Sizes({4096, 65536 + 9, largest})) {
    for (bool extremes : {false, true}) {
      const auto a = RandomBytes(static_cast<size_t>(std::max(n, 0)), extremes, rng);
      const auto b = RandomBytes(a.size(), extremes, rng);
      for (auto [s, d] : Misalignments(n <= kSmallLimit)) {
        const uint8_t* pa = first.Place(a, s);
        const uint8_t* pb = second.Place(b, d);
        const uint32_t expected = c.reference(pa, pb, n);
        ASSERT_EQ(c.installed.fn(pa, pb, n), expected) << Describe(c.name, "n=" + std::to_string(n), s, d);
        ASSERT_TRUE(X87Usable()) << c.name.variant << " left the MMX state set";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, SumAbsDiffCheck,
                         ::testing::ValuesIn(Candidates(&PixelKernelTable::SumAbsDiff)),
                         CandidateName<Candidate<SumAbsDiffFn>>);

// --- Rgb32ToGrey and Yuy2ToGrey --------------------------------------------------------

struct ToGreyCandidate : Candidate<ToGreyFn> {
  int32_t sourceBytesPerPixel;
};

void PrintTo(const ToGreyCandidate& c, std::ostream* os) { PrintTo<ToGreyFn>(c, os); }

std::vector<ToGreyCandidate> ToGreyCandidates() {
  std::vector<ToGreyCandidate> all;
  for (const auto& c : Candidates(&PixelKernelTable::Rgb32ToGrey)) all.push_back({c, 4});
  for (const auto& c : Candidates(&PixelKernelTable::Yuy2ToGrey)) all.push_back({c, 2});
  return all;
}

class ToGreyCheck : public ::testing::TestWithParam<ToGreyCandidate> {};

TEST_P(ToGreyCheck, ConvertsLikePlain) {
  const auto& c = GetParam();
  PREPARE_CHECK(c);
  std::mt19937 rng = CheckRandom(3);
  const int32_t largest = (1 << 20) + 3;
  PageEndBuffer source(largest);
  for (int32_t n : Sizes({4096 + 13, 65536 + 9, largest})) {
    for (bool extremes : {false, true}) {
      const auto input = RandomBytes(static_cast<size_t>(std::max(n, 0)), extremes, rng);
      const size_t pixels = input.size() / static_cast<size_t>(c.sourceBytesPerPixel);
      for (auto [s, d] : Misalignments(n <= kSmallLimit)) {
        const uint8_t* src = source.Place(input, s);
        Canvas expected(pixels, d), actual(pixels, d);
        c.reference(expected.data(), src, n);
        c.installed.fn(actual.data(), src, n);
        ASSERT_TRUE(SameOutput(expected, actual, Describe(c.name, "n=" + std::to_string(n), s, d)));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, ToGreyCheck, ::testing::ValuesIn(ToGreyCandidates()),
                         CandidateName<ToGreyCandidate>);

// --- The decimators --------------------------------------------------------------------

// Output x of row y is source column 2x + 1 of row 2y: the column choice of the MMX and
// SSE2 grey decimators.
void DecimateGreyOddColumns(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height) {
  for (int32_t y = 0; y < height / 2; ++y)
    for (int32_t x = 0; x < width / 2; ++x)
      destination[y * (width / 2) + x] = source[(2 * y) * width + 2 * x + 1];
}

struct DecimateCandidate : Candidate<DecimateFn> {
  int32_t sourceBytesPerPixel;
  size_t (*outputBytes)(int32_t width, int32_t height);
};

size_t HalvedRgb32Bytes(int32_t w, int32_t h) { return w > 0 && h > 0 ? size_t(h / 2) * size_t(w / 2) * 4 : 0; }
size_t HalvedYuy2Bytes(int32_t w, int32_t h) { return w > 0 && h > 0 ? size_t(h / 2) * size_t(w) : 0; }
size_t HalvedGreyBytes(int32_t w, int32_t h) { return w > 0 && h > 0 ? size_t(h / 2) * size_t(w / 2) : 0; }

void PrintTo(const DecimateCandidate& c, std::ostream* os) { PrintTo<DecimateFn>(c, os); }

std::vector<DecimateCandidate> DecimateCandidates() {
  std::vector<DecimateCandidate> all;
  for (const auto& c : Candidates(&PixelKernelTable::DecimateRgb32)) all.push_back({c, 4, HalvedRgb32Bytes});
  for (const auto& c : Candidates(&PixelKernelTable::DecimateYuy2)) all.push_back({c, 2, HalvedYuy2Bytes});
  for (auto c : Candidates(&PixelKernelTable::DecimateGrey)) {
    c.reference = DecimateGreyOddColumns;
    all.push_back({c, 1, HalvedGreyBytes});
  }
  return all;
}

class DecimateCheck : public ::testing::TestWithParam<DecimateCandidate> {};

TEST_P(DecimateCheck, HalvesLikeTheReferenceAtEveryWidthHeightAndMisalignment) {
  const auto& c = GetParam();
  PREPARE_CHECK(c);
  std::vector<int32_t> widths;
  for (int32_t w = 0; w <= 80; ++w) widths.push_back(w);
  widths.insert(widths.end(), {353, 360, 722, 1920, 1921});
  struct Size {
    int32_t width, height;
  };
  std::vector<Size> sizes = {{-16, 4}, {16, -4}};
  for (int32_t w : widths)
    for (int32_t h : {0, 1, 2, 3, 4, 5, 7}) sizes.push_back({w, h});
  std::mt19937 rng = CheckRandom(4);
  PageEndBuffer source(size_t(1921) * 7 * 4);
  for (const Size& size : sizes) {
    const size_t sourceBytes =
        size.width > 0 && size.height > 0 ? size_t(size.width) * size_t(size.height) * c.sourceBytesPerPixel : 0;
    const auto input = RandomBytes(sourceBytes, false, rng);
    const size_t outputBytes = c.outputBytes(size.width, size.height);
    const std::string what = std::to_string(size.width) + "x" + std::to_string(size.height);
    for (auto [s, d] : Misalignments(size.width <= 80)) {
      const uint8_t* src = source.Place(input, s);
      Canvas expected(outputBytes, d), actual(outputBytes, d);
      c.reference(expected.data(), src, size.width, size.height);
      c.installed.fn(actual.data(), src, size.width, size.height);
      ASSERT_TRUE(SameOutput(expected, actual, Describe(c.name, what, s, d)));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, DecimateCheck, ::testing::ValuesIn(DecimateCandidates()),
                         CandidateName<DecimateCandidate>);

}  // namespace
