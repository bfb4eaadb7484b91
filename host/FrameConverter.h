// Converts decoded pictures to the packed formats the filter takes: YUY2, or RGB32 with
// the first row on top. A picture of the output's size is converted in horizontal bands,
// one per worker, each band by a scaler of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "host/SliceWorkers.h"

struct AVFrame;
struct SwsContext;

class FrameConverter {
 public:
  // Output of width x height pixels in the four-character format "YUY2" or "RG32".
  FrameConverter(int32_t width, int32_t height, uint32_t fourcc, int threads);
  ~FrameConverter();
  FrameConverter(const FrameConverter&) = delete;
  FrameConverter& operator=(const FrameConverter&) = delete;

  // Bytes per output row; rows follow each other with no gap.
  int32_t Stride() const { return stride_; }
  int32_t ImageSize() const { return stride_ * height_; }

  // Converts into out (ImageSize() bytes). A picture of another size than the output is
  // scaled to it; an odd last column of a YUY2 output is left out. False when the
  // conversion cannot be set up.
  bool Convert(const AVFrame* picture, uint8_t* out);

 private:
  struct Band {
    SwsContext* scaler;
    int32_t firstRow;
    int32_t rows;
  };

  bool Configure(const AVFrame* picture);
  void ConvertBand(const AVFrame* picture, const Band& band, uint8_t* out) const;
  void FreeBands();

  int32_t width_;
  int32_t height_;
  int outputFormat_;
  int32_t stride_;
  SliceWorkers workers_;
  std::vector<Band> bands_;
  int chromaShift_ = 0;  // of the source's chroma rows
  int sourceWidth_ = 0;
  int sourceHeight_ = 0;
  int sourceFormat_ = -1;
  int sourceColourSpace_ = -1;
  int sourceRange_ = -1;
};
