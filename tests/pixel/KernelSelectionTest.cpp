#include <gtest/gtest.h>

#include <cstdint>

#include "pixel/PixelKernels.h"
#include "pixel/SimdFeatures.h"
#include "pixel/SimdKernels.h"

namespace {

constexpr uint32_t kMmxBit = 1u << 23, kSseBit = 1u << 25, kSseBit2 = 1u << 26;

// The processor the fake CPUID reports.
uint32_t fakeHighestLeaf = 0;
uint32_t fakeLeaf1Edx = 0;

CpuidRegisters FakeCpuid(uint32_t leaf) {
  if (leaf == 0) return {fakeHighestLeaf, 0, 0, 0};
  return {0, 0, 0, fakeLeaf1Edx};
}

const PixelKernelTable kPlainRow = {CopyBytesPlain,    SumAbsDiffPlain,  DecimateRgb32Plain, DecimateYuy2Plain,
                                    DecimateGreyPlain, Rgb32ToGreyPlain, Yuy2ToGreyPlain};
const PixelKernelTable kMmxRow = {CopyBytesPlain,  SumAbsDiffPlain,  DecimateRgb32Plain, DecimateYuy2Mmx,
                                  DecimateGreyMmx, Rgb32ToGreyPlain, Yuy2ToGreyMmx};
const PixelKernelTable kSseRow = {CopyBytesStreaming, SumAbsDiffSse,  DecimateRgb32Sse, DecimateYuy2Sse,
                                  DecimateGreyMmx,    Rgb32ToGreySse, Yuy2ToGreyMmx};
const PixelKernelTable kSse2Row = {CopyBytesStreaming, SumAbsDiffSse2,  DecimateRgb32Sse2, DecimateYuy2Sse2,
                                   DecimateGreySse2,   Rgb32ToGreySse2, Yuy2ToGreySse2};

PixelKernelTable Select(uint32_t mask) {
  PixelKernelTable table{};  // every slot empty, so a slot left unwritten shows
  SelectPixelKernels(mask, table);
  return table;
}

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
      // Masks that detection never produces: a set is used only with every set below it.
      {SIMD_SSE, &kPlainRow},
      {SIMD_SSE | SIMD_SSE2, &kPlainRow},
      {SIMD_MMX | SIMD_SSE2, &kMmxRow},
      {0xFFFFFFFFu & ~SIMD_MMX, &kPlainRow},
  };
  for (const Case& c : cases) EXPECT_TRUE(Select(c.mask) == *c.row) << "mask " << c.mask;
}

TEST(SimdFeatureMask, FollowsTheLadderOfCpuidLeafOne) {
  struct Case {
    uint32_t highestLeaf, edx, mask;
    const PixelKernelTable* row;
  };
  const Case cases[] = {
      {0, kMmxBit | kSseBit | kSseBit2, 0, &kPlainRow},  // leaf 1 is not there to read
      {1, 0, 0, &kPlainRow},
      {1, kMmxBit, SIMD_MMX, &kMmxRow},
      {2, kMmxBit | kSseBit, SIMD_MMX | SIMD_SSE, &kSseRow},
      {13, kMmxBit | kSseBit | kSseBit2, SIMD_MMX | SIMD_SSE | SIMD_SSE2, &kSse2Row},
      {13, 0xFFFFFFFFu, SIMD_MMX | SIMD_SSE | SIMD_SSE2, &kSse2Row},
      {1, kMmxBit | kSseBit2, SIMD_MMX, &kMmxRow},  // SSE2 without SSE
      {1, kSseBit | kSseBit2, 0, &kPlainRow},       // SSE without MMX
  };
  for (const Case& c : cases) {
    fakeHighestLeaf = c.highestLeaf;
    fakeLeaf1Edx = c.edx;
    const uint32_t mask = SimdFeatureMask(FakeCpuid);
    EXPECT_EQ(mask, c.mask) << "highest leaf " << c.highestLeaf << ", edx " << std::hex << c.edx;
    EXPECT_TRUE(Select(mask) == *c.row) << "highest leaf " << c.highestLeaf << ", edx " << std::hex << c.edx;
  }
}

TEST(PixelKernels, IsSelectedForThisProcessorWhenTheProgramLoads) {
  EXPECT_TRUE(PixelKernels == Select(SimdFeatureMask(ExecuteCpuid)));
}

}  // namespace
