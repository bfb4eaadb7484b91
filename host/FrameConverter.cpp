#include "host/FrameConverter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

#include "engine/PixelFormat.h"

namespace {

// Bands shorter than this cost more to hand out than they save.
constexpr int32_t kShortestBand = 32;
// Widths the scaler converts in whole steps, writing nothing past the row.
constexpr int32_t kScalerStep = 16;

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
      workers_(std::max(1, threads)) {}

FrameConverter::~FrameConverter() { FreeBands(); }

void FrameConverter::FreeBands() {
  for (Band& band : bands_) sws_freeContext(band.scaler);
  bands_.clear();
}

bool FrameConverter::Configure(const AVFrame* picture) {
  if (!bands_.empty() && picture->width == sourceWidth_ && picture->height == sourceHeight_ &&
      picture->format == sourceFormat_ && picture->colorspace == sourceColourSpace_ &&
      picture->color_range == sourceRange_) {
    return true;
  }
  FreeBands();
  const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture->format));
  if (format == nullptr) return false;
  // A YUY2 picture has whole pixel pairs: an odd last column is left out, not scaled in.
  const int sourceWidth = picture->width == width_ + 1 ? width_ : picture->width;
  const bool sameSize = sourceWidth == width_ && picture->height == height_;
  // Bands need rows that start anew in every plane: not so for palettes and bit streams.
  // The scaler also writes up to 64 bytes past a row whose width is off its step; in a band
  // that would land in the next band's first row while another thread converts it, so such
  // widths are converted whole.
  const bool banded = sameSize && width_ % kScalerStep == 0 && (format->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM |
                                                    AV_PIX_FMT_FLAG_HWACCEL)) == 0;
  chromaShift_ = format->log2_chroma_h;
  const int32_t align = 1 << chromaShift_;
  const int32_t count = banded ? std::clamp<int32_t>(height_ / kShortestBand, 1, workers_.Count()) : 1;
  const int32_t rows = (height_ / count + align - 1) / align * align;

  const int* coefficients = sws_getCoefficients(SwsColourSpace(picture->colorspace));
  const bool rgb = outputFormat_ == AV_PIX_FMT_BGRA;
  for (int32_t first = 0; first < height_ && static_cast<int32_t>(bands_.size()) < count;
       first += rows) {
    const int32_t last = static_cast<int32_t>(bands_.size()) + 1 == count ? height_ : std::min(height_, first + rows);
    const int32_t bandRows = last - first;
    // Same size: only chroma is resampled, where the nearest sample is enough.
    SwsContext* scaler = sws_getContext(
        sourceWidth, banded ? bandRows : picture->height, static_cast<AVPixelFormat>(picture->format),
        width_, bandRows, static_cast<AVPixelFormat>(outputFormat_),
        sameSize ? SWS_POINT : SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (scaler == nullptr) {
      FreeBands();
      return false;
    }
    sws_setColorspaceDetails(scaler, coefficients, IsFullRange(picture) ? 1 : 0,
                             rgb ? sws_getCoefficients(SWS_CS_DEFAULT) : coefficients, rgb ? 1 : 0,
                             0, 1 << 16, 1 << 16);
    bands_.push_back({scaler, first, bandRows});
  }
  sourceWidth_ = picture->width;
  sourceHeight_ = picture->height;
  sourceFormat_ = picture->format;
  sourceColourSpace_ = picture->colorspace;
  sourceRange_ = picture->color_range;
  return true;
}

void FrameConverter::ConvertBand(const AVFrame* picture, const Band& band, uint8_t* out) const {
  const uint8_t* source[4] = {};
  for (int plane = 0; plane < 4 && picture->data[plane] != nullptr; ++plane) {
    const int shift = plane == 1 || plane == 2 ? chromaShift_ : 0;
    source[plane] = picture->data[plane] +
                    static_cast<std::ptrdiff_t>(band.firstRow >> shift) * picture->linesize[plane];
  }
  uint8_t* target[4] = {out + static_cast<std::ptrdiff_t>(band.firstRow) * stride_};
  const int targetStride[4] = {stride_};
  const int sourceRows = bands_.size() == 1 ? picture->height : band.rows;
  sws_scale(band.scaler, source, picture->linesize, 0, sourceRows, target, targetStride);
}

bool FrameConverter::Convert(const AVFrame* picture, uint8_t* out) {
  if (!Configure(picture)) return false;
  if (bands_.size() == 1) {
    ConvertBand(picture, bands_.front(), out);
    return true;
  }
  workers_.Run([&](int slice) {
    if (slice < static_cast<int>(bands_.size())) ConvertBand(picture, bands_[slice], out);
  });
  return true;
}
