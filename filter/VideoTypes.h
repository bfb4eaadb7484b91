// What the filter reads from a video media type: the bitmap header and source rectangle
// of its format block, whether the type is one the filter takes, and the picture geometry
// it gives.
#pragma once

#include <cstdint>

#include "frame/FrameGeometry.h"
#include "platform/MediaTypes.h"
#include "platform/VideoFormats.h"

// Pictures of this many visible pixels or more are analysed at half width and height.
constexpr int64_t kHalfSizePixels = 200000;

// The format block's bitmap header and source rectangle; null when the block is missing,
// shorter than its header, or neither VIDEOINFOHEADER nor VIDEOINFOHEADER2.
const BITMAPINFOHEADER* BitmapHeader(const AM_MEDIA_TYPE& type) noexcept;
const RECT* SourceRect(const AM_MEDIA_TYPE& type) noexcept;

// S_OK for uncompressed video in YUY2 (any bit count) or RGB32 (32 bits) whose picture
// fits its bitmap and whose buffers stay within 32-bit sizes; else VFW_E_TYPE_NOT_ACCEPTED.
HRESULT CheckVideoType(const AM_MEDIA_TYPE& type) noexcept;

// For an accepted type: visible size, input stride, visible row length, four-character
// code and half-size flag. The output stride is left as it was.
void ReadInputGeometry(const AM_MEDIA_TYPE& type, FrameGeometry& geometry) noexcept;

// Bytes per row of a buffer of this bitmap.
int32_t BitmapStride(const BITMAPINFOHEADER& header) noexcept;

// Whether the preview copy reverses rows: whenever either side is a bottom-up RGB picture.
bool FlipFlag(const BITMAPINFOHEADER& input, const BITMAPINFOHEADER& output) noexcept;
