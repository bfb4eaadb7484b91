#include "faces/FaceImageConversion.h"

namespace {

uint8_t Clamp(int value) noexcept {
  return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// The chroma terms of a pixel pair in 8-bit fixed point. (256 y + t) >> 8 is y + (t >> 8)
// exactly, since 256 y is a whole multiple of 256, so the terms are worked out once a pair
// and each pixel only adds its luminance.
struct ChromaTerms {
  int blue;
  int green;
  int red;
};

ChromaTerms PairTerms(int u, int v) noexcept {
  return {(454 * u) >> 8, (-88 * u - 183 * v) >> 8, (359 * v) >> 8};
}

void WriteBgr(uint8_t* out, int y, const ChromaTerms& terms) noexcept {
  out[0] = Clamp(y + terms.blue);
  out[1] = Clamp(y + terms.green);
  out[2] = Clamp(y + terms.red);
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
      const ChromaTerms terms = PairTerms(in[1] - 128, in[3] - 128);
      WriteBgr(out, in[0], terms);
      WriteBgr(out + 3, in[2], terms);
    }
  }
}
