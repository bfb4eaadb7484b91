// Packs a planar YUV 4:2:0 picture into YUY2 without scaling: each pair of pixels takes the
// chroma sample of its column pair on its row pair, the nearest sample, so that no value is
// computed and the bytes are the planes' own.
#pragma once

#include <cstddef>
#include <cstdint>

// planes: Y, U, V, rows strides[i] bytes apart; the chroma planes hold (width + 1) / 2
// samples a row and (height + 1) / 2 rows. Writes height rows of 2 x width bytes, outStride
// apart, and nothing else: width is even.
void Yuv420ToYuy2(const uint8_t* const planes[3], const int strides[3], int32_t width,
                  int32_t height, uint8_t* out, std::ptrdiff_t outStride) noexcept;
