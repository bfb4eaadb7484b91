#include "host/FrameConverter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "engine/PixelFormat.h"

namespace {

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
    default: return picture->color_range == AVCOL_RANGE_JPEG;
  }
}

}  // namespace

FrameConverter::FrameConverter(int32_t width, int32_t height, uint32_t fourcc, int threads)
    : width_(width),
      height_(height),
      outputFormat_(fourcc == kFourccRgb32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_YUYV422),
      stride_(width * (fourcc == kFourccRgb32 ? 4 : 2)),
      threads_(threads),
      target_(av_frame_alloc()) {}

FrameConverter::~FrameConverter() {
  sws_freeContext(context_);
  av_frame_free(&target_);
}

bool FrameConverter::Configure(const AVFrame* picture) {
  if (context_ != nullptr && picture->width == sourceWidth_ && picture->height == sourceHeight_ &&
      picture->format == sourceFormat_ && picture->colorspace == sourceColourSpace_ &&
      picture->color_range == sourceRange_) {
    return true;
  }
  sws_freeContext(context_);
  context_ = sws_alloc_context();
  if (context_ == nullptr) return false;
  // A YUY2 picture has whole pixel pairs: an odd last column is left out, not scaled in.
  const int sourceWidth = picture->width == width_ + 1 ? width_ : picture->width;
  const bool sameSize = sourceWidth == width_ && picture->height == height_;
  av_opt_set_int(context_, "srcw", sourceWidth, 0);
  av_opt_set_int(context_, "srch", picture->height, 0);
  av_opt_set_int(context_, "src_format", picture->format, 0);
  av_opt_set_int(context_, "dstw", width_, 0);
  av_opt_set_int(context_, "dsth", height_, 0);
  av_opt_set_int(context_, "dst_format", outputFormat_, 0);
  // Same size: only chroma is resampled, where the nearest sample is enough.
  av_opt_set_int(context_, "sws_flags", sameSize ? SWS_POINT : SWS_BILINEAR, 0);
  av_opt_set_int(context_, "threads", threads_, 0);
  if (sws_init_context(context_, nullptr, nullptr) < 0) {
    sws_freeContext(context_);
    context_ = nullptr;
    return false;
  }
  const int* coefficients = sws_getCoefficients(SwsColourSpace(picture->colorspace));
  const bool rgb = outputFormat_ == AV_PIX_FMT_BGRA;
  sws_setColorspaceDetails(context_, coefficients, IsFullRange(picture) ? 1 : 0,
                           rgb ? sws_getCoefficients(SWS_CS_DEFAULT) : coefficients, rgb ? 1 : 0,
                           0, 1 << 16, 1 << 16);
  sourceWidth_ = picture->width;
  sourceHeight_ = picture->height;
  sourceFormat_ = picture->format;
  sourceColourSpace_ = picture->colorspace;
  sourceRange_ = picture->color_range;
  return true;
}

bool FrameConverter::Convert(const AVFrame* picture, uint8_t* out) {
  if (target_ == nullptr || !Configure(picture)) return false;
  // The scaler writes into a frame's own buffer, so ours is lent to it for the call.
  target_->buf[0] = av_buffer_create(out, static_cast<std::size_t>(ImageSize()),
                                     [](void*, uint8_t*) {}, nullptr, 0);
  if (target_->buf[0] == nullptr) return false;
  target_->format = outputFormat_;
  target_->width = width_;
  target_->height = height_;
  target_->data[0] = out;
  target_->linesize[0] = stride_;
  bool done = false;
  if (picture->width == width_ + 1) {
    // Cropped to whole pixel pairs: the source is handed over with the output's width.
    AVFrame* cropped = av_frame_clone(picture);
    if (cropped != nullptr) {
      cropped->width = width_;
      done = sws_scale_frame(context_, target_, cropped) >= 0;
    }
    av_frame_free(&cropped);
  } else {
    done = sws_scale_frame(context_, target_, picture) >= 0;
  }
  av_frame_unref(target_);
  return done;
}
