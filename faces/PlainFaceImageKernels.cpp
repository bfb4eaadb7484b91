#include "faces/FaceImageKernels.h"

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

void Rgb32RowPlain(const uint8_t* frame, uint8_t* image, int32_t pixels) noexcept {
  for (int32_t x = 0; x < pixels; ++x, frame += 4, image += 3) {
    image[0] = frame[0];
    image[1] = frame[1];
    image[2] = frame[2];
  }
}

void Yuy2RowPlain(const uint8_t* frame, uint8_t* image, int32_t pairs) noexcept {
  for (int32_t pair = 0; pair < pairs; ++pair, frame += 4, image += 6) {
    const ChromaTerms terms = PairTerms(frame[1] - 128, frame[3] - 128);
    WriteBgr(image, frame[0], terms);
    WriteBgr(image + 3, frame[2], terms);
  }
}
