#include "faces/SkinColour.h"

#include <cstdint>

bool IsSkinColour(int r, int g, int b) noexcept {
  // 16-bit fixed point; Cb and Cr are centred on 0. Right shifts of negative values round
  // towards minus infinity.
  const int y = (19595 * r + 38470 * g + 7471 * b) >> 16;
  const int cb = (-11010 * r - 21692 * g + 32768 * b) >> 16;
  const int cr = (32768 * r - 27460 * g - 5308 * b) >> 16;

  if (cr < -(cb + 17) || cr < -2 * (cb + 24) || cr < -4 * (cb + 32)) return false;
  if (cr > (220 - cb) / 6) return false;

  double theta1, theta2, theta3, theta4;
  if (y > 128) {
    const double a = (256 - y) * 0.0625;
    theta1 = a - 2;
    theta2 = 20 - a;
    theta3 = 6;
    theta4 = -8;
  } else {
    theta1 = 6;
    theta2 = 12;
    theta3 = y * 0.03125 + 2;
    theta4 = y * 0.0625 - 16;
  }
  return cr >= 2.5 * (cb + theta1) && cr >= theta3 && cr >= 0.5 * (theta4 - cb) &&
         cr <= 1.33 * (theta2 - cb);
}

bool IsSkinRegion(const cv::Mat& image, const cv::Rect& rect) noexcept {
  // The share is taken of a quarter of the rectangle's area, not of the samples counted,
  // so odd sizes are judged a little more strictly.
  const int quarter = rect.width * rect.height / 4;
  if (quarter <= 0) return false;
  int count = 0;
  for (int j = 0; j < rect.height / 2; ++j) {
    const uint8_t* row = image.ptr<uint8_t>(rect.y + 2 * j) + 3 * rect.x;
    for (int i = 0; i < rect.width / 2; ++i) {
      const uint8_t* pixel = row + 6 * i;
      if (IsSkinColour(pixel[2], pixel[1], pixel[0])) ++count;
    }
  }
  return count * 100 / quarter > 40;
}
