// A media sample over a plain byte buffer that remembers what was set on it, for driving
// the intake and the preview copy without a filter graph.
#pragma once

#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Com.h"
#include "platform/FilterInterfaces.h"

// Tests steer the sample through its public fields, making calls fail or presetting answers, and
// read back from them what the code under test has set.
class FakeSample : public IMediaSample {
 public:
  // The data length starts out as the whole buffer.
  explicit FakeSample(std::size_t size, BYTE fill = 0) : bytes(size, fill), actual(static_cast<LONG>(size)) {}
  ~FakeSample() { delete type; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The count is fixed: the sample's lifetime belongs to the test, and Release never destroys it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE GetPointer(BYTE** buffer) override {
    // On failure the caller's pointer is left as it was.
    if (pointerFails) return E_FAIL;
    *buffer = bytes.data();
    return S_OK;
  }
  LONG STDMETHODCALLTYPE GetSize() override { return static_cast<LONG>(bytes.size()); }
  HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override {
    if (!time) return VFW_E_SAMPLE_TIME_NOT_SET;
    *start = time->first;
    *end = time->second;
    // A test can choose another success code here; both times are written whatever the code is.
    return timeResult;
  }
  HRESULT STDMETHODCALLTYPE SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override {
    ++setTimeCalls;
    // Both pointers must be valid, as they are read without a check.
    time = std::pair{*start, *end};
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsSyncPoint() override { return sync ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetSyncPoint(BOOL value) override {
    sync = value != 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsPreroll() override { return preroll ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetPreroll(BOOL value) override {
    preroll = value != 0;
    return S_OK;
  }
  LONG STDMETHODCALLTYPE GetActualDataLength() override { return actual; }
  HRESULT STDMETHODCALLTYPE SetActualDataLength(LONG length) override {
    // Measured against the buffer, not the present length, so a shortened sample can grow again.
    // With 16 bytes, 17 is refused and the old length stays.
    if (length > GetSize()) return VFW_E_BUFFER_OVERFLOW;
    actual = length;
    return S_OK;
  }
  // Hands out a task-memory copy, as samples do.
  HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE** out) override {
    *out = nullptr;
    if (type == nullptr) return S_FALSE;
    auto* copy = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    *copy = *type;
    // The stored type has lost its format block but not the block's size, so both are cleared to
    // keep the copy consistent.
    copy->pbFormat = nullptr;
    copy->cbFormat = 0;
    *out = copy;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetMediaType(AM_MEDIA_TYPE* value) override {
    delete type;
    type = value == nullptr ? nullptr : new AM_MEDIA_TYPE(*value);
    // Only the structure is copied. The format block remains the caller's, and dropping the
    // pointer keeps the sample from referring to memory that may be freed.
    if (type != nullptr) type->pbFormat = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsDiscontinuity() override { return discontinuity ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetDiscontinuity(BOOL value) override {
    discontinuity = value != 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMediaTime(LONGLONG* start, LONGLONG* end) override {
    if (!mediaTime) return VFW_E_MEDIA_TIME_NOT_SET;
    *start = mediaTime->first;
    *end = mediaTime->second;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetMediaTime(LONGLONG* start, LONGLONG* end) override {
    mediaTime = std::pair{*start, *end};
    return S_OK;
  }

  // The row is widened before multiplying, so the offset cannot overflow an int. At a stride of
  // 640, row 3 starts at byte 1920.
  BYTE* Row(int row, int stride) { return bytes.data() + static_cast<std::ptrdiff_t>(row) * stride; }

  std::vector<BYTE> bytes;
  LONG actual;
  bool pointerFails = false;
  std::optional<std::pair<REFERENCE_TIME, REFERENCE_TIME>> time;
  HRESULT timeResult = S_OK;
  // Tells a time that was set again from one that was left alone, even if the values are equal.
  int setTimeCalls = 0;
  std::optional<std::pair<LONGLONG, LONGLONG>> mediaTime;
  bool sync = false;
  bool preroll = false;
  bool discontinuity = false;
  // Owned by the sample; null while no type is set.
  AM_MEDIA_TYPE* type = nullptr;
};
