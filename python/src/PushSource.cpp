/*
 * Feeds a graph from memory: each picture is copied into a media sample and delivered on the
 * calling thread. The pin negotiates from the picture type it was made with, and that type's row
 * order and pixel size also decide the copy. Create hands out a filter complete with its pin, or
 * null.
 */
#include "python/src/PushSource.h"

#include <cstring>
#include <limits>
#include <new>

#include "platform/ComPtr.h"
#include "tarnwick/PixelFormat.h"

CPushSourcePin::CPushSourcePin(CPushSource* filter, CCritSec* lock, HRESULT* phr,
                               const PictureType& type)
    : CBaseOutputPin("tarnwick push source output", filter, lock, phr, u"Output"), type_(type) {}

HRESULT CPushSourcePin::GetMediaType(int position, CMediaType* type) {
  return OfferPictureType(type_, position, type);
}

HRESULT CPushSourcePin::CheckMediaType(const CMediaType* type) {
  return CheckPictureType(type_, type);
}

HRESULT CPushSourcePin::DecideBufferSize(IMemAllocator* allocator,
                                         ALLOCATOR_PROPERTIES* properties) {
  return AgreeBuffers(allocator, properties, 1, static_cast<LONG>(m_mt.GetSampleSize()));
}

HRESULT CPushSourcePin::Push(const uint8_t* firstRow, std::ptrdiff_t rowStride,
                             REFERENCE_TIME start, REFERENCE_TIME end) {
  // started_ is set only once a sample is ready to go, so if no buffer can be had, the next
  // picture opens the segment again.
  if (!started_) {
    const HRESULT hr = DeliverNewSegment(0, std::numeric_limits<REFERENCE_TIME>::max(), 1.0);
    if (FAILED(hr)) return hr;
  }
  ComPtr<IMediaSample> sample;
  HRESULT hr = GetDeliveryBuffer(sample.Put(), nullptr, nullptr, 0);
  if (FAILED(hr)) return hr;
  if (!sample) return E_FAIL;
  BYTE* buffer = nullptr;
  hr = sample->GetPointer(&buffer);
  if (FAILED(hr)) return hr;
  const std::size_t rowBytes =
      static_cast<std::size_t>(type_.width) * (type_.format.fourcc == kFourccRgb32 ? 4 : 2);
  // Starts at the last row and walks back. With 480 rows 1280 bytes apart the copy begins at byte
  // 613120 and each step is -1280.
  if (type_.format.bottomUp) {
    firstRow += (type_.height - 1) * rowStride;
    rowStride = -rowStride;
  }
  for (int32_t row = 0; row < type_.height; ++row) {
    std::memcpy(buffer + row * rowBytes, firstRow + row * rowStride, rowBytes);
  }
  sample->SetTime(&start, &end);
  sample->SetActualDataLength(static_cast<LONG>(rowBytes * type_.height));
  sample->SetSyncPoint(TRUE);
  sample->SetDiscontinuity(!started_);
  started_ = true;
  return Deliver(sample.Get());
}

CPushSource::CPushSource()
    : CBaseFilter("tarnwick push source", nullptr, &lock_, CLSID_TarnwickPushSource) {}

CPushSource* CPushSource::Create(const PictureType& type) {
  CPushSource* source = new (std::nothrow) CPushSource();
  if (source == nullptr) return nullptr;
  source->NonDelegatingAddRef();
  HRESULT hr = S_OK;
  // The pin can fail by being null or through hr, so both are tested; the release then gives up
  // the reference taken above.
  source->pin_.reset(new (std::nothrow) CPushSourcePin(source, &source->lock_, &hr, type));
  if (source->pin_ == nullptr || FAILED(hr)) {
    source->NonDelegatingRelease();
    return nullptr;
  }
  return source;
}

CBasePin* CPushSource::GetPin(int n) { return n == 0 ? pin_.get() : nullptr; }
