#include "faces/FaceImageConversion.h"

namespace {

uint8_t Clamp(int value) noexcept {
  return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// One pixel from its luminance and the pair's centred chroma, in 8-bit fixed point.
void WriteBgr(uint8_t* out, int y, int u, int v) noexcept {
  out[0] = Clamp((256 * y + 454 * u) >> 8);
  out[1] = Clamp((256 * y - 88 * u - 183 * v) >> 8);
  out[2] = Clamp((256 * y + 359 * v) >> 8);
}

}  // namespace

void CopyRgb32ToFaceImage(const uint8_t* frame, bool bottomUp, uint8_t* image,
                          std::size_t imageStep, int32_t width, int32_t height) noexcept {
  const std::size_t frameStep = 4 * static_cast<std::size_t>(width);
  for (int32_t y = 0; y < height; ++y) {
    const int32_t sourceRow = bottomUp ? height - 1 - y : y;
    const uint8_t* in = frame + sourceRow * frameStep;
    uint8_t* out = image + y * imageStep;
    for (int32_t x = 0; x < width; ++x, in += 4, out += 3) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
    }
  }
}

void ConvertYuy2ToFaceImage(const uint8_t* frame, uint8_t* image, std::size_t imageStep,
                            int32_t width, int32_t height) noexcept {
  const std::size_t frameStep = 2 * static_cast<std::size_t>(width);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* in = frame + y * frameStep;
    uint8_t* out = image + y * imageStep;
    for (int32_t pair = 0; pair < width / 2; ++pair, in += 4, out += 6) {
      const int u = in[1] - 128;
      const int v = in[3] - 128;
      WriteBgr(out, in[0], u, v);
      WriteBgr(out + 3, in[2], u, v);
    }
  }
}
