// Video media types with their format blocks, as upstream filters offer them.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/MediaGuids.h"
#include "platform/MediaTypes.h"
#include "platform/VideoFormats.h"
#include "tarnwick/PixelFormat.h"

namespace testsupport {

// biHeight as given: positive for bottom-up rows, negative for top-down.
struct VideoType {
  VideoType(const GUID& subtype, LONG width, LONG height, WORD bitCount, const GUID& format = FORMAT_VideoInfo,
            RECT source = {}) {
    type.majortype = MEDIATYPE_Video;
    type.subtype = subtype;
    type.bFixedSizeSamples = TRUE;
    type.formattype = format;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    // Every subtype other than YUY2 is labelled BI_RGB.
    header.biCompression = subtype == MEDIASUBTYPE_YUY2 ? kFourccYuy2 : BI_RGB;
    const LONG rows = height < 0 ? -height : height;
    // Bits are rounded up to whole bytes per row before multiplying by the rows: 4 pixels of 16
    // bits give (64 + 7) / 8 = 8 bytes, and a height of -2 gives 16 in all. The 64-bit width keeps
    // the product from overflowing.
    header.biSizeImage = static_cast<DWORD>((int64_t{width} * bitCount + 7) / 8 * rows);
    type.lSampleSize = header.biSizeImage;
    if (format == FORMAT_VideoInfo2) {
      VIDEOINFOHEADER2 info{};
      info.rcSource = source;
      info.bmiHeader = header;
      Store(&info, sizeof info);
    } else {
      // Any format GUID except FORMAT_VideoInfo2 gets this layout, while formattype keeps the GUID
      // that was passed.
      VIDEOINFOHEADER info{};
      info.rcSource = source;
      info.bmiHeader = header;
      Store(&info, sizeof info);
    }
  }
  // A memberwise copy would leave pbFormat aimed at the other object's block, dangling once that
  // object is gone, so Point aims it at this one's.
  VideoType(const VideoType& other) : type(other.type), block(other.block) { Point(); }
  VideoType& operator=(const VideoType& other) {
    type = other.type;
    block = other.block;
    Point();
    return *this;
  }

  BITMAPINFOHEADER& Header() {
    const std::size_t offset = type.formattype == FORMAT_VideoInfo2 ? offsetof(VIDEOINFOHEADER2, bmiHeader)
                                                                   : offsetof(VIDEOINFOHEADER, bmiHeader);
    // The reference reaches into block, so edits show through pbFormat at once, but lSampleSize is
    // not recomputed. The block must still hold the whole header, which may no longer be so after
    // Truncate.
    return *reinterpret_cast<BITMAPINFOHEADER*>(block.data() + offset);
  }
  // Keeps only the first bytes of the format block.
  VideoType& Truncate(ULONG bytes) {
    block.resize(bytes);
    Point();
    return *this;
  }

  AM_MEDIA_TYPE type{};
  std::vector<BYTE> block;

 private:
  void Store(const void* info, std::size_t size) {
    block.assign(static_cast<const BYTE*>(info), static_cast<const BYTE*>(info) + size);
    Point();
  }
  // Has to run after every change to block, because resizing or assigning can move the bytes and
  // alters their count. An empty block is announced as a null pointer with length 0.
  void Point() {
    type.cbFormat = static_cast<ULONG>(block.size());
    type.pbFormat = block.empty() ? nullptr : block.data();
  }
};

}  // namespace testsupport
