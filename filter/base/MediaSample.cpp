/*
 * Holds one lendable buffer's description and counts the references to it. An allocator takes the
 * sample from its pool, calls ResetProperties and adds the first reference; the holders then set
 * times, flags, length and type, and the last Release passes the sample to the allocator's
 * ReleaseBuffer. Apart from the reference count nothing here is synchronized, so holders on
 * different threads must not change the properties at the same time.
 */
#include "filter/base/MediaSample.h"

#include "filter/base/MediaType.h"

CMediaSample::CMediaSample(const char*, IMemAllocator* allocator, BYTE* buffer, LONG length)
    : allocator_(allocator), buffer_(buffer), size_(length), actual_(length) {}

// The type copy is all the sample owns; the buffer's memory belongs to whoever supplied it.
CMediaSample::~CMediaSample() { DeleteMediaType(type_); }

STDMETHODIMP CMediaSample::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IMediaSample) {
    *object = static_cast<IMediaSample*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CMediaSample::AddRef() { return static_cast<ULONG>(++references_); }

STDMETHODIMP_(ULONG) CMediaSample::Release() {
  // The count is kept in a local because ReleaseBuffer may destroy the sample or let another
  // thread borrow it, so no member may be touched after that call.
  const LONG left = --references_;
  if (left == 0) allocator_->ReleaseBuffer(this);
  return static_cast<ULONG>(left);
}

STDMETHODIMP CMediaSample::GetPointer(BYTE** buffer) {
  if (buffer == nullptr) return E_POINTER;
  *buffer = buffer_;
  return S_OK;
}

STDMETHODIMP_(LONG) CMediaSample::GetSize() { return size_; }

STDMETHODIMP CMediaSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
  if (start == nullptr || end == nullptr) return E_POINTER;
  if (!startValid_) return VFW_E_SAMPLE_TIME_NOT_SET;
  *start = start_;
  // With a start of 400000 and no end, the caller gets 400000 and 400001.
  if (!endValid_) {
    *end = start_ + 1;
    return VFW_S_NO_STOP_TIME;
  }
  *end = end_;
  return S_OK;
}

STDMETHODIMP CMediaSample::SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
  startValid_ = start != nullptr;
  // An end counts only together with a start, so a null start with a non-null end clears both.
  endValid_ = startValid_ && end != nullptr;
  start_ = startValid_ ? *start : 0;
  end_ = endValid_ ? *end : 0;
  return S_OK;
}

STDMETHODIMP CMediaSample::IsSyncPoint() { return syncPoint_ ? S_OK : S_FALSE; }

STDMETHODIMP CMediaSample::SetSyncPoint(BOOL syncPoint) {
  syncPoint_ = syncPoint != FALSE;
  return S_OK;
}

STDMETHODIMP CMediaSample::IsPreroll() { return preroll_ ? S_OK : S_FALSE; }

STDMETHODIMP CMediaSample::SetPreroll(BOOL preroll) {
  preroll_ = preroll != FALSE;
  return S_OK;
}

STDMETHODIMP_(LONG) CMediaSample::GetActualDataLength() { return actual_; }

STDMETHODIMP CMediaSample::SetActualDataLength(LONG length) {
  // A refused length leaves the previous one in place; 0 and the full size are both allowed.
  if (length < 0 || length > size_) return VFW_E_BUFFER_OVERFLOW;
  actual_ = length;
  return S_OK;
}

STDMETHODIMP CMediaSample::GetMediaType(AM_MEDIA_TYPE** type) {
  if (type == nullptr) return E_POINTER;
  *type = nullptr;
  if (type_ == nullptr) return S_FALSE;
  *type = CreateMediaType(type_);
  return *type != nullptr ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CMediaSample::SetMediaType(AM_MEDIA_TYPE* type) {
  AM_MEDIA_TYPE* copy = nullptr;
  if (type != nullptr) {
    // The copy is made before the old type is freed, so running out of memory leaves the sample's
    // type as it was.
    copy = CreateMediaType(type);
    if (copy == nullptr) return E_OUTOFMEMORY;
  }
  DeleteMediaType(type_);
  type_ = copy;
  return S_OK;
}

STDMETHODIMP CMediaSample::IsDiscontinuity() { return discontinuity_ ? S_OK : S_FALSE; }

STDMETHODIMP CMediaSample::SetDiscontinuity(BOOL discontinuity) {
  discontinuity_ = discontinuity != FALSE;
  return S_OK;
}

STDMETHODIMP CMediaSample::GetMediaTime(LONGLONG* start, LONGLONG* end) {
  if (start == nullptr || end == nullptr) return E_POINTER;
  if (!mediaTimeValid_) return VFW_E_MEDIA_TIME_NOT_SET;
  *start = mediaStart_;
  *end = mediaEnd_;
  return S_OK;
}

STDMETHODIMP CMediaSample::SetMediaTime(LONGLONG* start, LONGLONG* end) {
  if (start == nullptr) {
    mediaTimeValid_ = false;
    return S_OK;
  }
  // A start without an end is refused before anything is stored, so earlier media times survive;
  // SetTime, by contrast, accepts a missing end.
  if (end == nullptr) return E_POINTER;
  mediaStart_ = *start;
  mediaEnd_ = *end;
  mediaTimeValid_ = true;
  return S_OK;
}

HRESULT CMediaSample::SetPointer(BYTE* buffer, LONG length) {
  if (length < 0) return VFW_E_BUFFER_OVERFLOW;
  // The former buffer is not freed, and the new one counts as completely filled until
  // SetActualDataLength says otherwise.
  buffer_ = buffer;
  size_ = length;
  actual_ = length;
  return S_OK;
}

void CMediaSample::ResetProperties() {
  SetTime(nullptr, nullptr);
  mediaTimeValid_ = false;
  syncPoint_ = preroll_ = discontinuity_ = false;
  DeleteMediaType(type_);
  // The pointer must be cleared after the delete, or the next SetMediaType or the destructor would
  // free the same type again.
  type_ = nullptr;
  actual_ = size_;
}
