// The pictures the host hands to the filter: their four-character code ("YUY2" or "RG32")
// and the order of their rows. YUY2 is always top-down; RGB32 is top-down (a negative
// bitmap height) unless asked for bottom-up, as the platform's own decoders and its AVI
// splitter deliver it.
#pragma once

#include <cstdint>

struct PictureFormat {
  PictureFormat(uint32_t code, bool lastRowFirst = false) : fourcc(code), bottomUp(lastRowFirst) {}

  uint32_t fourcc;
  bool bottomUp;
};
