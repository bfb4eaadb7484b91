#include "pixel/PixelKernels.h"

#include "pixel/SimdFeatures.h"
#include "pixel/SimdKernels.h"

// Constant-initialised, so the table holds the plain kernels before any code of the
// module runs.
PixelKernelTable PixelKernels = {CopyBytesPlain,    SumAbsDiffPlain,  DecimateRgb32Plain,
                                 DecimateYuy2Plain, DecimateGreyPlain, Rgb32ToGreyPlain,
                                 Yuy2ToGreyPlain};

void SelectPixelKernels(uint32_t mask, PixelKernelTable& table) {
  table = PlainPixelKernels();
  if (!(mask & SIMD_MMX)) return;
  table.DecimateYuy2 = DecimateYuy2Mmx;
  table.DecimateGrey = DecimateGreyMmx;
  table.Yuy2ToGrey = Yuy2ToGreyMmx;
  if (!(mask & SIMD_SSE)) return;
  table.CopyBytes = CopyBytesStreaming;
  table.SumAbsDiff = SumAbsDiffSse;
  table.DecimateRgb32 = DecimateRgb32Sse;
  table.DecimateYuy2 = DecimateYuy2Sse;
  table.Rgb32ToGrey = Rgb32ToGreySse;
  if (!(mask & SIMD_SSE2)) return;
  table.SumAbsDiff = SumAbsDiffSse2;
  table.DecimateRgb32 = DecimateRgb32Sse2;
  table.DecimateYuy2 = DecimateYuy2Sse2;
  table.DecimateGrey = DecimateGreySse2;
  table.Rgb32ToGrey = Rgb32ToGreySse2;
  table.Yuy2ToGrey = Yuy2ToGreySse2;
}

namespace {

// Lives beside the table so that every program that uses the table also links the
// selection. The priority runs it ahead of the module's other static initialisers.
struct SelectAtLoad {
  SelectAtLoad() { DetectSimdFeatures(); }
};
SelectAtLoad selectAtLoad __attribute__((init_priority(101)));

}  // namespace
