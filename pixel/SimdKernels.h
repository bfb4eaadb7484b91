// The SIMD variants of the pixel kernels, one source file per instruction set. Each
// computes what its plain variant computes (DecimateGrey aside: the MMX and SSE2 variants
// take the odd source columns), working on whole steps and finishing the rest pixel by
// pixel. Loads and stores are unaligned; the variants that use the MMX registers clear the
// MMX state before they return.
#pragma once

#include <cstdint>

// MMX
void Yuy2ToGreyMmx(uint8_t* destination, const uint8_t* source, int32_t n);
void DecimateYuy2Mmx(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height);
void DecimateGreyMmx(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height);

// SSE (its integer instructions on the MMX registers, its shuffles on the 128-bit ones)
uint32_t SumAbsDiffSse(const uint8_t* a, const uint8_t* b, int32_t n);
void Rgb32ToGreySse(uint8_t* destination, const uint8_t* source, int32_t n);
void DecimateRgb32Sse(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height);
void DecimateYuy2Sse(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height);
// Copies in 64-byte blocks through the MMX registers with prefetch and, for large sizes,
// non-temporal stores; ends with a store fence.
void CopyBytesStreaming(void* destination, const void* source, int32_t n);

// SSE2
uint32_t SumAbsDiffSse2(const uint8_t* a, const uint8_t* b, int32_t n);
void Rgb32ToGreySse2(uint8_t* destination, const uint8_t* source, int32_t n);
void Yuy2ToGreySse2(uint8_t* destination, const uint8_t* source, int32_t n);
void DecimateRgb32Sse2(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height);
void DecimateYuy2Sse2(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height);
void DecimateGreySse2(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height);
