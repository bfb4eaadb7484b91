// The colour test that keeps a detected face only when its pixels look like skin.
#pragma once

#include <opencv2/core.hpp>

// True when the colour (components 0 to 255) lies in the skin region of the YCbCr plane:
// fixed lower and upper bounds on Cr against Cb, tightened by bounds that follow the
// luminance.
bool IsSkinColour(int r, int g, int b) noexcept;

// True when more than 40 percent of the rectangle is skin, judged on every second pixel of
// every second row from its top-left corner. image: 8 bits, 3 channels in the order blue,
// green, red; the rectangle lies inside it.
bool IsSkinRegion(const cv::Mat& image, const cv::Rect& rect) noexcept;
