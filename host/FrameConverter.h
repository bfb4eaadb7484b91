// Converts decoded pictures to the packed formats the filter takes: YUY2, or RGB32 with
// the first row on top or at the bottom. A converter serves one thread at a time; the file
// source gives each of its conversion threads one of its own.
#pragma once

#include <cstdint>

#include "host/PictureFormat.h"

struct AVFrame;
struct SwsContext;

class FrameConverter {
 public:
  // Output of width x height pixels in that format.
  FrameConverter(int32_t width, int32_t height, PictureFormat format);
  ~FrameConverter();
  FrameConverter(const FrameConverter&) = delete;
  FrameConverter& operator=(const FrameConverter&) = delete;

  // Bytes per output row; rows follow each other with no gap.
  int32_t Stride() const { return stride_; }
  int32_t ImageSize() const { return stride_ * height_; }

  // Converts into out (ImageSize() bytes). A picture of another size than the output is
  // scaled to it; an odd last column of a YUY2 output is left out. False when the
  // conversion cannot be set up: for a format the scaler does not take, or out of memory.
  bool Convert(const AVFrame* picture, uint8_t* out);
  // The last conversion that could not be set up failed for want of memory.
  bool OutOfMemory() const { return outOfMemory_; }

 private:
  // Same-size limited-range 4:2:0 to YUY2, which needs no scaler.
  bool PacksPlanes(const AVFrame* picture) const;
  bool Configure(const AVFrame* picture);

  int32_t width_;
  int32_t height_;
  int outputFormat_;
  int32_t stride_;
  bool bottomUp_;
  SwsContext* scaler_ = nullptr;
  int sourceWidth_ = 0;
  int sourceHeight_ = 0;
  int sourceFormat_ = -1;
  int sourceColourSpace_ = -1;
  int sourceRange_ = -1;
  bool outOfMemory_ = false;
};
