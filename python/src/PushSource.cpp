#include "python/src/PushSource.h"

#include <cstring>
#include <limits>
#include <new>

#include "engine/PixelFormat.h"
#include "platform/ComPtr.h"

CPushSourcePin::CPushSourcePin(CPushSource* filter, CCritSec* lock, HRESULT* phr,
                               const PictureFormat& format)
    : CBaseOutputPin("tarnwick push source output", filter, lock, phr, u"Output"),
      format_(format) {}

HRESULT CPushSourcePin::GetMediaType(int position, CMediaType* type) {
  return OfferPictureType(format_, position, type);
}

HRESULT CPushSourcePin::CheckMediaType(const CMediaType* type) {
  return CheckPictureType(format_, type);
}

HRESULT CPushSourcePin::DecideBufferSize(IMemAllocator* allocator,
                                         ALLOCATOR_PROPERTIES* properties) {
  return AgreeBuffers(allocator, properties, 1, static_cast<LONG>(m_mt.GetSampleSize()));
}

HRESULT CPushSourcePin::Push(const uint8_t* firstRow, std::ptrdiff_t rowStride,
                             REFERENCE_TIME start, REFERENCE_TIME end) {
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
      static_cast<std::size_t>(format_.width) * (format_.fourcc == kFourccRgb32 ? 4 : 2);
  for (int32_t row = 0; row < format_.height; ++row) {
    std::memcpy(buffer + row * rowBytes, firstRow + row * rowStride, rowBytes);
  }
  sample->SetTime(&start, &end);
  sample->SetActualDataLength(static_cast<LONG>(rowBytes * format_.height));
  sample->SetSyncPoint(TRUE);
  sample->SetDiscontinuity(!started_);
  started_ = true;
  return Deliver(sample.Get());
}

CPushSource::CPushSource()
    : CBaseFilter("tarnwick push source", nullptr, &lock_, CLSID_TarnwickPushSource) {}

CPushSource* CPushSource::Create(const PictureFormat& format) {
  CPushSource* source = new (std::nothrow) CPushSource();
  if (source == nullptr) return nullptr;
  source->NonDelegatingAddRef();
  HRESULT hr = S_OK;
  source->pin_.reset(new (std::nothrow) CPushSourcePin(source, &source->lock_, &hr, format));
  if (source->pin_ == nullptr || FAILED(hr)) {
    source->NonDelegatingRelease();
    return nullptr;
  }
  return source;
}

CBasePin* CPushSource::GetPin(int n) { return n == 0 ? pin_.get() : nullptr; }
