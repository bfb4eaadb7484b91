// What one input may spend on pictures, so that no input costs more than a few
// milliseconds: frames are made while the budget lasts, each costing one frame and its
// pixels. The frame that overdraws the pixels is still made, so that a picture of any size
// the target allows is analysed at least once.
#pragma once

#include <algorithm>
#include <cstddef>

class WorkBudget {
 public:
  WorkBudget(std::size_t frames, std::size_t pixels) noexcept : frames_(frames), pixels_(pixels) {}

  // Whether a frame of this many pixels may be made; if so it is paid for.
  bool Take(std::size_t pixels) noexcept {
    if (frames_ == 0 || pixels_ == 0) return false;
    --frames_;
    pixels_ -= std::min(pixels, pixels_);
    return true;
  }

 private:
  std::size_t frames_;
  std::size_t pixels_;
};
