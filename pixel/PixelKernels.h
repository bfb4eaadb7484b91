// The process-wide table of pixel kernels. Every slot has a plain variant that defines
// what it computes; processor-specific variants are written into the table once, while
// the module loads, and callers always go through the table.
#pragma once

#include <cstdint>

using CopyBytesFn = void (*)(void* destination, const void* source, int32_t n);
using SumAbsDiffFn = uint32_t (*)(const uint8_t* a, const uint8_t* b, int32_t n);
// Halves a packed picture of width x height pixels into packed rows.
using DecimateFn = void (*)(uint8_t* destination, const uint8_t* source, int32_t width,
                            int32_t height);
// Converts n source bytes to one luminance byte per pixel.
using ToGreyFn = void (*)(uint8_t* destination, const uint8_t* source, int32_t n);

struct PixelKernelTable {
  CopyBytesFn CopyBytes;
  SumAbsDiffFn SumAbsDiff;
  DecimateFn DecimateRgb32;
  DecimateFn DecimateYuy2;
  DecimateFn DecimateGrey;
  ToGreyFn Rgb32ToGrey;
  ToGreyFn Yuy2ToGrey;

  friend bool operator==(const PixelKernelTable&, const PixelKernelTable&) = default;
};

extern PixelKernelTable PixelKernels;

// The plain variants.
void CopyBytesPlain(void* destination, const void* source, int32_t n);
uint32_t SumAbsDiffPlain(const uint8_t* a, const uint8_t* b, int32_t n);
void DecimateRgb32Plain(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height);
void DecimateYuy2Plain(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height);
void DecimateGreyPlain(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height);
void Rgb32ToGreyPlain(uint8_t* destination, const uint8_t* source, int32_t n);
void Yuy2ToGreyPlain(uint8_t* destination, const uint8_t* source, int32_t n);

// The table with every slot at its plain variant.
PixelKernelTable PlainPixelKernels();

// Writes all seven slots of table with the variants for a SIMD feature mask (SimdFeatures.h).
// Each instruction set is used only when every set below it is in the mask too.
void SelectPixelKernels(uint32_t mask, PixelKernelTable& table);
