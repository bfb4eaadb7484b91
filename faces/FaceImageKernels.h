// The processor-specific writers of one row of the face image (blue, green, red, 3 bytes a
// pixel) from a row of a video frame, and the table that holds those chosen for a set of
// processor features. SelectFaceImageKernels builds it for any set, so that tests and
// benchmarks can run every variant on one machine. Every variant writes the same bytes as
// the plain one, and none beyond the row's pixels.
#pragma once

#include <cstdint>

#include "cpu/CpuFeatures.h"

// frame: pixels RGB32 pixels (blue, green, red, unused); the fourth byte is dropped.
using Rgb32RowFn = void (*)(const uint8_t* frame, uint8_t* image, int32_t pixels) noexcept;
// frame: pairs YUY2 pixel pairs (Y0, U, Y1, V), converted with 8-bit fixed-point terms.
using Yuy2RowFn = void (*)(const uint8_t* frame, uint8_t* image, int32_t pairs) noexcept;

void Rgb32RowPlain(const uint8_t* frame, uint8_t* image, int32_t pixels) noexcept;
void Rgb32RowSse2(const uint8_t* frame, uint8_t* image, int32_t pixels) noexcept;
void Rgb32RowAvx2(const uint8_t* frame, uint8_t* image, int32_t pixels) noexcept;
void Yuy2RowPlain(const uint8_t* frame, uint8_t* image, int32_t pairs) noexcept;
void Yuy2RowSse2(const uint8_t* frame, uint8_t* image, int32_t pairs) noexcept;
void Yuy2RowAvx2(const uint8_t* frame, uint8_t* image, int32_t pairs) noexcept;

struct FaceImageKernels {
  Rgb32RowFn rgb32Row;
  Yuy2RowFn yuy2Row;
  const char* name;
};

// The best writers for a mask of SIMD_* features: AVX2, then SSE2, then plain.
FaceImageKernels SelectFaceImageKernels(uint32_t features) noexcept;
