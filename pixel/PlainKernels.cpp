#include "pixel/PixelKernels.h"

#include <cstring>

void CopyBytesPlain(void* destination, const void* source, int32_t n) {
  if (n > 0) std::memcpy(destination, source, static_cast<size_t>(n));
}

uint32_t SumAbsDiffPlain(const uint8_t* a, const uint8_t* b, int32_t n) {
  uint32_t sum = 0;
  for (int32_t i = 0; i < n; ++i) sum += static_cast<uint32_t>(a[i] > b[i] ? a[i] - b[i] : b[i] - a[i]);
  return sum;
}

void DecimateRgb32Plain(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height) {
  const int32_t outWidth = width / 2;
  const int32_t outHeight = height / 2;
  for (int32_t y = 0; y < outHeight; ++y) {
    const uint8_t* row = source + static_cast<intptr_t>(2 * y) * width * 4;
    uint8_t* out = destination + static_cast<intptr_t>(y) * outWidth * 4;
    for (int32_t x = 0; x < outWidth; ++x) std::memcpy(out + 4 * x, row + 8 * x, 4);
  }
}

void DecimateYuy2Plain(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height) {
  // Output rows are width bytes (half the pixels at 2 bytes each); macropixel k of output
  // row y is macropixel 2k of source row 2y. With a width that is not a multiple of 4
  // the last two bytes of each output row are left as they were.
  const int32_t macropixels = width / 4;
  const int32_t outHeight = height / 2;
  for (int32_t y = 0; y < outHeight; ++y) {
    const uint8_t* row = source + static_cast<intptr_t>(2 * y) * width * 2;
    uint8_t* out = destination + static_cast<intptr_t>(y) * width;
    for (int32_t k = 0; k < macropixels; ++k) std::memcpy(out + 4 * k, row + 8 * k, 4);
  }
}

void DecimateGreyPlain(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height) {
  const int32_t outWidth = width / 2;
  const int32_t outHeight = height / 2;
  for (int32_t y = 0; y < outHeight; ++y) {
    const uint8_t* row = source + static_cast<intptr_t>(2 * y) * width;
    uint8_t* out = destination + static_cast<intptr_t>(y) * outWidth;
    for (int32_t x = 0; x < outWidth; ++x) out[x] = row[2 * x];
  }
}

void Rgb32ToGreyPlain(uint8_t* destination, const uint8_t* source, int32_t n) {
  const int32_t pixels = n / 4;
  for (int32_t i = 0; i < pixels; ++i) {
    const uint8_t* p = source + 4 * i;
    destination[i] = static_cast<uint8_t>((29 * p[0] + 150 * p[1] + 77 * p[2]) >> 8);
  }
}

void Yuy2ToGreyPlain(uint8_t* destination, const uint8_t* source, int32_t n) {
  const int32_t pixels = n / 2;
  for (int32_t i = 0; i < pixels; ++i) destination[i] = source[2 * i];
}
