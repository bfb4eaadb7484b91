// The picture geometry that the filter takes from its pins' formats when they connect,
// and that the frame intake and the preview copy work by.
#pragma once

#include <cstdint>

struct FrameGeometry {
  int32_t visibleWidth = 0;  // pixels
  int32_t visibleHeight = 0;
  int32_t inputStride = 0;       // bytes from one row of an input buffer to the next
  int32_t visibleRowLength = 0;  // bytes of one visible row
  int32_t outputStride = 0;      // bytes from one row of an output buffer to the next
  uint32_t fourcc = 0;           // "YUY2" or "RG32"
  bool halfSize = false;         // the engine works at half the visible size in both directions

  // The engine's working size.
  int32_t WorkingWidth() const noexcept { return halfSize ? visibleWidth >> 1 : visibleWidth; }
  int32_t WorkingHeight() const noexcept { return halfSize ? visibleHeight >> 1 : visibleHeight; }
};

// Bytes of a row of width pixels at bitCount bits each; rows are not rounded up to 4 bytes.
constexpr int64_t RowBytes(int64_t bitCount, int64_t width) noexcept { return (bitCount * width + 7) >> 3; }

// Bytes a buffer must hold for rows visible rows of rowLength bytes, stride bytes apart.
constexpr int64_t PictureBytes(int64_t rows, int64_t stride, int64_t rowLength) noexcept {
  return rows <= 0 ? 0 : (rows - 1) * stride + rowLength;
}
