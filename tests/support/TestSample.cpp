/*
 * Keeps a media sample entirely in public members: the setters store there and the getters read
 * back, so a test may prepare or inspect state directly or through the interface. Times, media
 * times and the attached type are optional; null arguments clear them, and the getters then return
 * a distinct code instead of stale values. Types cross the interface as copies, so the sample and
 * its caller each free their own.
 */
#include "tests/support/TestSample.h"

#include "filter/base/MediaType.h"

namespace testsupport {

CTestSample::CTestSample(std::size_t size, BYTE fill) : bytes(size, fill), actual(static_cast<LONG>(size)) {}

void CTestSample::TypeDeleter::operator()(AM_MEDIA_TYPE* type) const noexcept { DeleteMediaType(type); }

STDMETHODIMP CTestSample::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  // Any other interface is refused with the out pointer nulled, so a caller asking for
  // IMediaSample2 has to work through the plain IMediaSample methods.
  if (iid == IID_IUnknown || iid == IID_IMediaSample) {
    *object = static_cast<IMediaSample*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP CTestSample::GetPointer(BYTE** buffer) {
  if (buffer == nullptr) return E_POINTER;
  if (pointerFails) {
    *buffer = nullptr;
    return E_FAIL;
  }
  *buffer = bytes.data();
  return S_OK;
}

STDMETHODIMP CTestSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
  if (start == nullptr || end == nullptr) return E_POINTER;
  if (!time) return VFW_E_SAMPLE_TIME_NOT_SET;
  *start = time->first;
  *end = time->second;
  // A test can put a success code such as VFW_S_NO_STOP_TIME here and the caller still receives
  // both stored times.
  return timeResult;
}

STDMETHODIMP CTestSample::SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
  ++setTimeCalls;
  time.reset();
  // A start without an end also leaves the sample untimed, and the clearing call is counted too.
  if (start != nullptr && end != nullptr) time = std::pair{*start, *end};
  return S_OK;
}

STDMETHODIMP CTestSample::SetSyncPoint(BOOL value) {
  sync = value != FALSE;
  return S_OK;
}

STDMETHODIMP CTestSample::SetPreroll(BOOL value) {
  preroll = value != FALSE;
  return S_OK;
}

STDMETHODIMP CTestSample::SetActualDataLength(LONG length) {
  // The full size is allowed: with 16 bytes, 16 passes, while 17 and -1 fail and leave the old
  // length in place.
  if (length < 0 || length > GetSize()) return VFW_E_BUFFER_OVERFLOW;
  actual = length;
  return S_OK;
}

STDMETHODIMP CTestSample::GetMediaType(AM_MEDIA_TYPE** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (type == nullptr) return S_FALSE;
  *out = CreateMediaType(type.get());
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CTestSample::SetMediaType(AM_MEDIA_TYPE* value) {
  // The copy is made before reset frees the old type, so passing the sample's own type works.
  type.reset(value != nullptr ? CreateMediaType(value) : nullptr);
  return S_OK;
}

STDMETHODIMP CTestSample::SetDiscontinuity(BOOL value) {
  discontinuity = value != FALSE;
  return S_OK;
}

STDMETHODIMP CTestSample::GetMediaTime(LONGLONG* start, LONGLONG* end) {
  if (start == nullptr || end == nullptr) return E_POINTER;
  if (!mediaTime) return VFW_E_MEDIA_TIME_NOT_SET;
  *start = mediaTime->first;
  *end = mediaTime->second;
  return S_OK;
}

STDMETHODIMP CTestSample::SetMediaTime(LONGLONG* start, LONGLONG* end) {
  mediaTime.reset();
  if (start != nullptr && end != nullptr) mediaTime = std::pair{*start, *end};
  return S_OK;
}

}  // namespace testsupport
