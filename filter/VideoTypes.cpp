#include "filter/VideoTypes.h"

#include <cstdlib>

#include "platform/ErrorCodes.h"
#include "platform/MediaGuids.h"
#include "platform/Rect.h"
#include "tarnwick/PixelFormat.h"

namespace {

// The format block as the structure T whose bitmap header and rectangle the filter reads.
template <class T>
const T* FormatBlock(const AM_MEDIA_TYPE& type) noexcept {
  if (type.pbFormat == nullptr || type.cbFormat < sizeof(T)) return nullptr;
  return reinterpret_cast<const T*>(type.pbFormat);
}

// A member that both video format blocks hold, from whichever one the type carries.
template <class Pick>
auto FormatField(const AM_MEDIA_TYPE& type, Pick pick) noexcept -> decltype(pick(VIDEOINFOHEADER{})) {
  if (type.formattype == FORMAT_VideoInfo) {
    const auto* info = FormatBlock<VIDEOINFOHEADER>(type);
    return info != nullptr ? pick(*info) : nullptr;
  }
  if (type.formattype == FORMAT_VideoInfo2) {
    const auto* info = FormatBlock<VIDEOINFOHEADER2>(type);
    return info != nullptr ? pick(*info) : nullptr;
  }
  return nullptr;
}

struct Picture {
  int64_t width;
  int64_t height;
};

Picture VisiblePicture(const BITMAPINFOHEADER& header, const RECT& source) noexcept {
  if (IsRectEmpty(&source)) return {header.biWidth, std::llabs(header.biHeight)};
  return {int64_t{source.right} - source.left, int64_t{source.bottom} - source.top};
}

}  // namespace

const BITMAPINFOHEADER* BitmapHeader(const AM_MEDIA_TYPE& type) noexcept {
  return FormatField(type, [](const auto& info) { return &info.bmiHeader; });
}

const RECT* SourceRect(const AM_MEDIA_TYPE& type) noexcept {
  return FormatField(type, [](const auto& info) { return &info.rcSource; });
}

HRESULT CheckVideoType(const AM_MEDIA_TYPE& type) noexcept {
  if (type.majortype != MEDIATYPE_Video) return VFW_E_TYPE_NOT_ACCEPTED;
  const bool yuy2 = type.subtype == MEDIASUBTYPE_YUY2;
  if (!yuy2 && type.subtype != MEDIASUBTYPE_RGB32) return VFW_E_TYPE_NOT_ACCEPTED;

  const BITMAPINFOHEADER* header = BitmapHeader(type);
  const RECT* source = SourceRect(type);
  if (header == nullptr || source == nullptr) return VFW_E_TYPE_NOT_ACCEPTED;
  if (!yuy2 && header->biBitCount != 32) return VFW_E_TYPE_NOT_ACCEPTED;

  // The intake and the preview copy read the visible rows from the start of each buffer
  // row, so the visible picture must lie within the bitmap.
  const int64_t rows = std::llabs(header->biHeight);
  if (header->biWidth <= 0 || rows == 0) return VFW_E_TYPE_NOT_ACCEPTED;
  const Picture visible = VisiblePicture(*header, *source);
  if (visible.width <= 0 || visible.height <= 0) return VFW_E_TYPE_NOT_ACCEPTED;
  if (visible.width > header->biWidth || visible.height > rows) return VFW_E_TYPE_NOT_ACCEPTED;
  // A YUY2 macropixel carries two pixels; halving an odd width would not fill the
  // engine's rows.
  if (yuy2 && visible.width % 2 != 0) return VFW_E_TYPE_NOT_ACCEPTED;

  // Row bytes reach 2^44 and rows 2^31: compared by division, so the product cannot overflow.
  const int64_t stride = RowBytes(header->biBitCount, header->biWidth);
  if (stride != 0 && rows > INT32_MAX / stride) return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

void ReadInputGeometry(const AM_MEDIA_TYPE& type, FrameGeometry& geometry) noexcept {
  const BITMAPINFOHEADER& header = *BitmapHeader(type);
  const Picture visible = VisiblePicture(header, *SourceRect(type));
  geometry.visibleWidth = static_cast<int32_t>(visible.width);
  geometry.visibleHeight = static_cast<int32_t>(visible.height);
  geometry.inputStride = BitmapStride(header);
  geometry.visibleRowLength = static_cast<int32_t>(RowBytes(header.biBitCount, visible.width));
  geometry.fourcc = type.subtype == MEDIASUBTYPE_YUY2 ? kFourccYuy2 : kFourccRgb32;
  geometry.halfSize = visible.width * visible.height >= kHalfSizePixels;
}

int32_t BitmapStride(const BITMAPINFOHEADER& header) noexcept {
  return static_cast<int32_t>(RowBytes(header.biBitCount, header.biWidth));
}

bool FlipFlag(const BITMAPINFOHEADER& input, const BITMAPINFOHEADER& output) noexcept {
  // RGB bitmaps with a positive height are stored bottom-up. (Two RGB sides of opposite
  // orientation always have one bottom-up side, so that case needs no test of its own.)
  const bool inputBottomUp = input.biCompression == BI_RGB && input.biHeight >= 1;
  const bool outputBottomUp = output.biCompression == BI_RGB && output.biHeight >= 1;
  return inputBottomUp || outputBottomUp;
}
