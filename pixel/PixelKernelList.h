// The inventory of the pixel kernels: every slot of the table with its signature, and every
// variant with the SIMD features it needs. The declarations, the table type, the plain
// table, the selection and the kernels' names are all generated from this one list.
#pragma once

#include <cstdint>

#include "cpu/CpuFeatures.h"

// Declarators, one per signature: DECL(name) declares a kernel called name, DECL(*name) a
// pointer to one.
#define TARNWICK_COPY_KERNEL(name) void(name)(void* destination, const void* source, int32_t n)
#define TARNWICK_SUM_KERNEL(name) uint32_t(name)(const uint8_t* a, const uint8_t* b, int32_t n)
// Halves a packed picture of width x height pixels into packed rows.
#define TARNWICK_DECIMATE_KERNEL(name) \
  void(name)(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height)
// Converts n source bytes to one luminance byte per pixel.
#define TARNWICK_TO_GREY_KERNEL(name) void(name)(uint8_t* destination, const uint8_t* source, int32_t n)

using CopyBytesFn = TARNWICK_COPY_KERNEL(*);
using SumAbsDiffFn = TARNWICK_SUM_KERNEL(*);
using DecimateFn = TARNWICK_DECIMATE_KERNEL(*);
using ToGreyFn = TARNWICK_TO_GREY_KERNEL(*);

// The rungs the selection climbs. An instruction set is used only with every set below it,
// so each variant needs one of these cumulative masks.
inline constexpr uint32_t kPixelMmx = SIMD_MMX;
inline constexpr uint32_t kPixelSse = SIMD_MMX | SIMD_SSE;
inline constexpr uint32_t kPixelSse2 = SIMD_MMX | SIMD_SSE | SIMD_SSE2;
inline constexpr uint32_t kPixelFeatureLadder[] = {kPixelMmx, kPixelSse, kPixelSse2};

// SLOT(slot, declarator) opens a slot, in table order, with its plain variant slotPlain,
// which defines what the slot computes. VARIANT(slot, variant, rung) adds slotVariant for
// processors that reach the rung; the highest variant a mask reaches is installed. Every
// variant computes what the plain one does, but the MMX and SSE2 DecimateGrey take the odd
// source columns where the plain one takes the even ones.
#define TARNWICK_PIXEL_KERNELS(SLOT, VARIANT)     \
  SLOT(CopyBytes, TARNWICK_COPY_KERNEL)           \
  VARIANT(CopyBytes, Streaming, kPixelSse)        \
  SLOT(SumAbsDiff, TARNWICK_SUM_KERNEL)           \
  VARIANT(SumAbsDiff, Sse, kPixelSse)             \
  VARIANT(SumAbsDiff, Sse2, kPixelSse2)           \
  SLOT(DecimateRgb32, TARNWICK_DECIMATE_KERNEL)   \
  VARIANT(DecimateRgb32, Sse, kPixelSse)          \
  VARIANT(DecimateRgb32, Sse2, kPixelSse2)        \
  SLOT(DecimateYuy2, TARNWICK_DECIMATE_KERNEL)    \
  VARIANT(DecimateYuy2, Mmx, kPixelMmx)           \
  VARIANT(DecimateYuy2, Sse, kPixelSse)           \
  VARIANT(DecimateYuy2, Sse2, kPixelSse2)         \
  SLOT(DecimateGrey, TARNWICK_DECIMATE_KERNEL)    \
  VARIANT(DecimateGrey, Mmx, kPixelMmx)           \
  VARIANT(DecimateGrey, Sse2, kPixelSse2)         \
  SLOT(Rgb32ToGrey, TARNWICK_TO_GREY_KERNEL)      \
  VARIANT(Rgb32ToGrey, Sse, kPixelSse)            \
  VARIANT(Rgb32ToGrey, Sse2, kPixelSse2)          \
  SLOT(Yuy2ToGrey, TARNWICK_TO_GREY_KERNEL)       \
  VARIANT(Yuy2ToGrey, Mmx, kPixelMmx)             \
  VARIANT(Yuy2ToGrey, Sse2, kPixelSse2)
