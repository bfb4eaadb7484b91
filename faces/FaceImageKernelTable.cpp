/*
 * Starts from the plain writers and moves up; the AVX2 ones are reached only with SSE2 set too.
 */
#include "faces/FaceImageKernels.h"

FaceImageKernels SelectFaceImageKernels(uint32_t features) noexcept {
  FaceImageKernels kernels{Rgb32RowPlain, Yuy2RowPlain, "plain"};
  if (!(features & SIMD_SSE2)) return kernels;
  kernels = {Rgb32RowSse2, Yuy2RowSse2, "sse2"};
  if (!(features & SIMD_AVX2)) return kernels;
  return {Rgb32RowAvx2, Yuy2RowAvx2, "avx2"};
}
