/*
 * Both converters walk the picture row by row and hand each row to the writer chosen for this
 * processor; row order and spacing are settled here, the pixel arithmetic in the writers.
 */
#include "faces/FaceImageConversion.h"

#include "faces/FaceImageKernels.h"

namespace {

// The process's writers, chosen by the first conversion.
const FaceImageKernels& Kernels() noexcept {
  static const FaceImageKernels kernels = SelectFaceImageKernels(CpuFeatures());
  return kernels;
}

}  // namespace

void CopyRgb32ToFaceImage(const uint8_t* frame, bool bottomUp, uint8_t* image,
                          std::size_t imageStep, int32_t width, int32_t height) noexcept {
  const Rgb32RowFn row = Kernels().rgb32Row;
  const std::size_t frameStep = 4 * static_cast<std::size_t>(width);
  for (int32_t y = 0; y < height; ++y) {
    // With height 480 and bottomUp, y = 0 reads row 479 and y = 479 reads row 0.
    const int32_t sourceRow = bottomUp ? height - 1 - y : y;
    row(frame + sourceRow * frameStep, image + y * imageStep, width);
  }
}

void ConvertYuy2ToFaceImage(const uint8_t* frame, uint8_t* image, std::size_t imageStep,
                            int32_t width, int32_t height) noexcept {
  const Yuy2RowFn row = Kernels().yuy2Row;
  const std::size_t frameStep = 2 * static_cast<std::size_t>(width);
  // The pair count rounds down: width 5 gives 2 pairs.
  for (int32_t y = 0; y < height; ++y) row(frame + y * frameStep, image + y * imageStep, width / 2);
}
