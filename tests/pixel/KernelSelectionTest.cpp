/*
 * Checks how the pixel kernel table is chosen from a mask of CPU features. The rows below spell
 * out the expected table for four levels, from plain to SSE2, and the tests compare whole tables
 * with them, so one wrong slot fails. Other tests go back from a function pointer to its slot and
 * variant name, and check that threads share one table object that agrees with the process's
 * features.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "cpu/CpuFeatures.h"
#include "pixel/PixelKernels.h"

namespace {

const PixelKernelTable kPlainRow = {CopyBytesPlain,    SumAbsDiffPlain,  DecimateRgb32Plain, DecimateYuy2Plain,
                                    DecimateGreyPlain, Rgb32ToGreyPlain, Yuy2ToGreyPlain};
// Slots that have no MMX kernel stay plain, so a row may mix variants.
const PixelKernelTable kMmxRow = {CopyBytesPlain,  SumAbsDiffPlain,  DecimateRgb32Plain, DecimateYuy2Mmx,
                                  DecimateGreyMmx, Rgb32ToGreyPlain, Yuy2ToGreyMmx};
// Two slots keep their MMX kernels at this level, which is why SSE without MMX cannot select this
// row.
const PixelKernelTable kSseRow = {CopyBytesStreaming, SumAbsDiffSse,  DecimateRgb32Sse, DecimateYuy2Sse,
                                  DecimateGreyMmx,    Rgb32ToGreySse, Yuy2ToGreyMmx};
const PixelKernelTable kSse2Row = {CopyBytesStreaming, SumAbsDiffSse2,  DecimateRgb32Sse2, DecimateYuy2Sse2,
                                   DecimateGreySse2,   Rgb32ToGreySse2, Yuy2ToGreySse2};

TEST(SelectPixelKernels, WritesEverySlotForEachMask) {
  struct Case {
    uint32_t mask;
    const PixelKernelTable* row;
  };
  const Case cases[] = {
      {0, &kPlainRow},
      {SIMD_MMX, &kMmxRow},
      {SIMD_MMX | SIMD_SSE, &kSseRow},
      {SIMD_MMX | SIMD_SSE | SIMD_SSE2, &kSse2Row},
      // A set is used only with every set below it.
      {SIMD_SSE, &kPlainRow},
      {SIMD_SSE | SIMD_SSE2, &kPlainRow},
      {SIMD_MMX | SIMD_SSE2, &kMmxRow},
      {0xFFFFFFFFu & ~SIMD_MMX, &kPlainRow},
      // Features the table has no variant for change nothing.
      {SIMD_MMX | SIMD_3DNOW | SIMD_3DNOWEXT, &kMmxRow},
      {0xFFFFFFFFu, &kSse2Row},
  };
  for (const Case& c : cases) EXPECT_TRUE(SelectPixelKernels(c.mask) == *c.row) << "mask " << c.mask;
}

// Has the signature of some kernels but stands in no row, so a lookup by pointer must not find a
// slot for it.
void NotAKernel(uint8_t*, const uint8_t*, int32_t) {}

TEST(NameOfPixelKernel, NamesEveryVariantBySlotAndVariant) {
  const PixelKernelName mmx = NameOfPixelKernel(DecimateGreyMmx);
  EXPECT_EQ(std::string(mmx.slot) + "/" + mmx.variant, "DecimateGrey/Mmx");
  const PixelKernelName streaming = NameOfPixelKernel(kSse2Row.CopyBytes);
  EXPECT_EQ(std::string(streaming.slot) + "/" + streaming.variant, "CopyBytes/Streaming");
  // Slots of one signature tell their variants apart.
  EXPECT_STREQ(NameOfPixelKernel(DecimateYuy2Plain).slot, "DecimateYuy2");
  EXPECT_STREQ(NameOfPixelKernel(DecimateRgb32Plain).slot, "DecimateRgb32");
  EXPECT_STREQ(NameOfPixelKernel(&NotAKernel).slot, "");
}

TEST(PixelKernels, IsTheTableOfTheProcessFeaturesForEveryThread) {
  std::vector<const PixelKernelTable*> seen(8);
  std::vector<std::thread> threads;
  // Each thread writes its own element of a vector that is already full size, so no lock is
  // needed. The index is captured by value because the loop goes on changing it.
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = &PixelKernels(); });
  for (std::thread& t : threads) t.join();
  for (const PixelKernelTable* table : seen) EXPECT_EQ(table, &PixelKernels());
  EXPECT_TRUE(PixelKernels() == SelectPixelKernels(CpuFeatures()));
}

// In a process of its own, since the features are fixed by the first use.
TEST(PixelKernels, FollowsFeaturesForcedBeforeTheFirstUse) {
  // This style runs the test binary again for the child, which therefore does not inherit a table
  // that an earlier test had already fixed.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const bool forced = ForceCpuFeatures(SIMD_MMX);
        std::exit(forced && PixelKernels() == kMmxRow ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
