#include "host/FrameConverter.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "host/Yuv420ToYuy2.h"
#include "tarnwick/PixelFormat.h"

namespace {

// The decoder copies a picture's colour fields from the stream as they stand, so a damaged
// stream leaves values there that their enumerations lack: they are read as the integers
// they are.
template <class Field>
int StoredValue(const Field& field) {
  static_assert(sizeof(Field) == sizeof(int));
  int value;
  std::memcpy(&value, &field, sizeof value);
  return value;
}

int ColourSpace(const AVFrame* picture) { return StoredValue(picture->colorspace); }
int ColourRange(const AVFrame* picture) { return StoredValue(picture->color_range); }

int SwsColourSpace(int colourSpace) {
  switch (colourSpace) {
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_FCC: return SWS_CS_FCC;
    case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
    default: return SWS_CS_ITU601;
  }
}

bool IsFullRange(const AVFrame* picture) {
  // The JPEG formats are full range whatever the frame says.
  switch (picture->format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P: return true;
    default: return ColourRange(picture) == AVCOL_RANGE_JPEG;
  }
}

}  // namespace

FrameConverter::FrameConverter(int32_t width, int32_t height, PictureFormat format)
    : width_(width),
      height_(height),
      outputFormat_(format.fourcc == kFourccRgb32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_YUYV422),
      stride_(width * (format.fourcc == kFourccRgb32 ? 4 : 2)),
      bottomUp_(format.fourcc == kFourccRgb32 && format.bottomUp) {}

FrameConverter::~FrameConverter() { sws_freeContext(scaler_); }

bool FrameConverter::Configure(const AVFrame* picture) {
  if (scaler_ != nullptr && picture->width == sourceWidth_ && picture->height == sourceHeight_ &&
      picture->format == sourceFormat_ && ColourSpace(picture) == sourceColourSpace_ &&
      ColourRange(picture) == sourceRange_) {
    return true;
  }
  sws_freeContext(scaler_);
  scaler_ = nullptr;
  const auto format = static_cast<AVPixelFormat>(picture->format);
  outOfMemory_ = false;
  if (av_pix_fmt_desc_get(format) == nullptr || sws_isSupportedInput(format) == 0) return false;
  // A YUY2 picture has whole pixel pairs: an odd last column is left out, not scaled in.
  const int sourceWidth = picture->width == width_ + 1 ? width_ : picture->width;
  const bool sameSize = sourceWidth == width_ && picture->height == height_;
  // Same size: only chroma is resampled, where the nearest sample is enough.
  scaler_ = sws_getContext(sourceWidth, picture->height, format,
                           width_, height_, static_cast<AVPixelFormat>(outputFormat_),
                           sameSize ? SWS_POINT : SWS_BILINEAR, nullptr, nullptr, nullptr);
  // For a format it takes, the scaler fails only for want of memory.
  outOfMemory_ = scaler_ == nullptr;
  if (scaler_ == nullptr) return false;
  const int* coefficients = sws_getCoefficients(SwsColourSpace(ColourSpace(picture)));
  const bool rgb = outputFormat_ == AV_PIX_FMT_BGRA;
  sws_setColorspaceDetails(scaler_, coefficients, IsFullRange(picture) ? 1 : 0,
                           rgb ? sws_getCoefficients(SWS_CS_DEFAULT) : coefficients, rgb ? 1 : 0,
                           0, 1 << 16, 1 << 16);
  sourceWidth_ = picture->width;
  sourceHeight_ = picture->height;
  sourceFormat_ = picture->format;
  sourceColourSpace_ = ColourSpace(picture);
  sourceRange_ = ColourRange(picture);
  return true;
}

bool FrameConverter::PacksPlanes(const AVFrame* picture) const {
  // The scaler's own conversion for this case copies each sample to its place without
  // arithmetic; ours does the same in wider steps and writes nothing past the picture.
  return outputFormat_ == AV_PIX_FMT_YUYV422 && picture->format == AV_PIX_FMT_YUV420P &&
         !IsFullRange(picture) && (picture->width == width_ || picture->width == width_ + 1) &&
         picture->height == height_;
}

bool FrameConverter::Convert(const AVFrame* picture, uint8_t* out) {
  if (PacksPlanes(picture)) {
    Yuv420ToYuy2(picture->data, picture->linesize, width_, height_, out, stride_);
    return true;
  }
  if (!Configure(picture)) return false;
  uint8_t* target[4] = {out};
  const int targetStride[4] = {stride_};
  sws_scale(scaler_, picture->data, picture->linesize, 0, picture->height, target, targetStride);
  // Turned over afterwards rather than written with a negative stride: the scaler may
  // store past the end of a row (the file source keeps room for that past the last one),
  // which in reverse order would land on a row already written.
  if (bottomUp_) {
    for (int32_t top = 0, bottom = height_ - 1; top < bottom; ++top, --bottom)
      std::swap_ranges(out + top * stride_, out + (top + 1) * stride_, out + bottom * stride_);
  }
  return true;
}
