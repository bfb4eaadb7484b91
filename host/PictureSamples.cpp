/*
 * Builds the one media type a source offers and settles the buffers for its samples.
 * OfferPictureType hands out what FillVideoType makes of a PictureType; CheckPictureType builds
 * the same type again and compares, so the offer and the check cannot drift apart. AgreeBuffers is
 * independent of both and deals only with the allocator.
 */
#include "host/PictureSamples.h"

#include <algorithm>
#include <cstring>

#include "platform/MediaGuids.h"
#include "platform/VideoFormats.h"
#include "tarnwick/PixelFormat.h"

namespace {

void FillVideoType(CMediaType& type, PictureFormat format, int32_t width, int32_t height,
                   double frameRate) {
  const bool rgb = format.fourcc == kFourccRgb32;
  const WORD bits = rgb ? 32 : 16;
  // Rows have no padding: 640 x 480 takes 614400 bytes in YUY2 and 1228800 in RGB32.
  const DWORD imageSize = static_cast<DWORD>(width) * height * (bits / 8);
  type.SetType(&MEDIATYPE_Video);
  type.SetSubtype(rgb ? &MEDIASUBTYPE_RGB32 : &MEDIASUBTYPE_YUY2);
  type.SetFormatType(&FORMAT_VideoInfo);
  type.SetSampleSize(imageSize);
  type.SetTemporalCompression(FALSE);
  auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
  // Returning early leaves the type without a format block, which is how OfferPictureType
  // recognises the lack of memory.
  if (info == nullptr) return;
  std::memset(info, 0, sizeof *info);
  info->rcSource = {0, 0, width, height};
  info->rcTarget = info->rcSource;
  // Duration in 100-ns units, rounded to the nearest: 25 frames/s gives 400000, 30000/1001 gives
  // 333667. An unknown rate gives 0.
  info->AvgTimePerFrame = frameRate > 0.0 ? static_cast<REFERENCE_TIME>(1e7 / frameRate + 0.5) : 0;
  BITMAPINFOHEADER& bitmap = info->bmiHeader;
  bitmap.biSize = sizeof(BITMAPINFOHEADER);
  bitmap.biWidth = width;
  // RGB rows are stored bottom-up unless the height is negative; YUY2 is top-down always.
  bitmap.biHeight = rgb && !format.bottomUp ? -height : height;
  bitmap.biPlanes = 1;
  bitmap.biBitCount = bits;
  bitmap.biCompression = rgb ? BI_RGB : kFourccYuy2;
  bitmap.biSizeImage = imageSize;
}

}  // namespace

HRESULT OfferPictureType(const PictureType& type, int position, CMediaType* offered) {
  if (offered == nullptr) return E_POINTER;
  if (position < 0) return E_INVALIDARG;
  // A success code, so running past the only type ends an enumeration without an error.
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  FillVideoType(*offered, type.format, type.width, type.height, type.frameRate);
  return offered->Format() != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT CheckPictureType(const PictureType& type, const CMediaType* asked) {
  if (asked == nullptr) return E_POINTER;
  CMediaType ours;
  if (FAILED(OfferPictureType(type, 0, &ours))) return E_OUTOFMEMORY;
  return *asked == ours ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT AgreeBuffers(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties, LONG count,
                     LONG bytes) {
  if (allocator == nullptr || properties == nullptr) return E_POINTER;
  // Raises the input pin's wishes and never lowers them: if it asked for 4 buffers and count is 1,
  // 4 remain.
  properties->cBuffers = std::max(properties->cBuffers, count);
  properties->cbBuffer = std::max(properties->cbBuffer, bytes);
  if (properties->cbAlign <= 0) properties->cbAlign = 1;
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT hr = allocator->SetProperties(properties, &actual);
  if (FAILED(hr)) return hr;
  // SetProperties may succeed and still grant less than asked. A buffer too small for the picture
  // is fatal; fewer buffers than count are accepted as long as there is one.
  return actual.cbBuffer < bytes || actual.cBuffers < 1 ? E_FAIL : S_OK;
}
