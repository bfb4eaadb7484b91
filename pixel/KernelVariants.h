// Every variant of every slot, with the SIMD features it needs, for the programs that check
// the variants against each other and time them.
#pragma once

#include <cstdint>

#include "pixel/PixelKernels.h"
#include "pixel/SimdFeatures.h"
#include "pixel/SimdKernels.h"

template <typename Fn>
struct KernelVariant {
  const char* name;
  uint32_t features;
  Fn fn;
};

inline constexpr uint32_t kMmxSse = SIMD_MMX | SIMD_SSE;
inline constexpr uint32_t kMmxSseSse2 = SIMD_MMX | SIMD_SSE | SIMD_SSE2;

inline constexpr KernelVariant<CopyBytesFn> kCopyBytesVariants[] = {
    {"plain", 0, CopyBytesPlain}, {"streaming", kMmxSse, CopyBytesStreaming}};
inline constexpr KernelVariant<SumAbsDiffFn> kSumAbsDiffVariants[] = {
    {"plain", 0, SumAbsDiffPlain}, {"sse", kMmxSse, SumAbsDiffSse}, {"sse2", kMmxSseSse2, SumAbsDiffSse2}};
inline constexpr KernelVariant<DecimateFn> kDecimateRgb32Variants[] = {
    {"plain", 0, DecimateRgb32Plain}, {"sse", kMmxSse, DecimateRgb32Sse}, {"sse2", kMmxSseSse2, DecimateRgb32Sse2}};
inline constexpr KernelVariant<DecimateFn> kDecimateYuy2Variants[] = {{"plain", 0, DecimateYuy2Plain},
                                                                      {"mmx", SIMD_MMX, DecimateYuy2Mmx},
                                                                      {"sse", kMmxSse, DecimateYuy2Sse},
                                                                      {"sse2", kMmxSseSse2, DecimateYuy2Sse2}};
// The MMX and SSE2 variants take the odd source columns, the plain one the even ones.
inline constexpr KernelVariant<DecimateFn> kDecimateGreyVariants[] = {
    {"plain", 0, DecimateGreyPlain}, {"mmx", SIMD_MMX, DecimateGreyMmx}, {"sse2", kMmxSseSse2, DecimateGreySse2}};
inline constexpr KernelVariant<ToGreyFn> kRgb32ToGreyVariants[] = {
    {"plain", 0, Rgb32ToGreyPlain}, {"sse", kMmxSse, Rgb32ToGreySse}, {"sse2", kMmxSseSse2, Rgb32ToGreySse2}};
inline constexpr KernelVariant<ToGreyFn> kYuy2ToGreyVariants[] = {
    {"plain", 0, Yuy2ToGreyPlain}, {"mmx", SIMD_MMX, Yuy2ToGreyMmx}, {"sse2", kMmxSseSse2, Yuy2ToGreySse2}};
