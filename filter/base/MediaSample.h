#pragma once
// A media sample: a buffer that an allocator lends out, with its times, flags and an
// optional media type announcing a format change. When its last reference goes it returns
// to its allocator instead of being destroyed.

#include <atomic>

#include "platform/FilterInterfaces.h"

class CMediaSample : public IMediaSample {
 public:
  // The sample belongs to allocator, which creates and destroys it and lends it out; buffer
  // and length are its memory.
  CMediaSample(const char* name, IMemAllocator* allocator, BYTE* buffer, LONG length);
  virtual ~CMediaSample();
  CMediaSample(const CMediaSample&) = delete;
  CMediaSample& operator=(const CMediaSample&) = delete;

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  STDMETHODIMP GetPointer(BYTE** buffer) override;
  STDMETHODIMP_(LONG) GetSize() override;
  // S_OK with both times; VFW_S_NO_STOP_TIME with a start only (the end is then start + 1);
  // VFW_E_SAMPLE_TIME_NOT_SET without times.
  STDMETHODIMP GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
  // A null start clears both times; a null end keeps the start only.
  STDMETHODIMP SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
  STDMETHODIMP IsSyncPoint() override;
  STDMETHODIMP SetSyncPoint(BOOL syncPoint) override;
  STDMETHODIMP IsPreroll() override;
  STDMETHODIMP SetPreroll(BOOL preroll) override;
  STDMETHODIMP_(LONG) GetActualDataLength() override;
  // VFW_E_BUFFER_OVERFLOW beyond the buffer's size.
  STDMETHODIMP SetActualDataLength(LONG length) override;
  // S_FALSE and null when the sample carries no new type; otherwise a copy for the caller to
  // free with DeleteMediaType.
  STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** type) override;
  // A null type clears it.
  STDMETHODIMP SetMediaType(AM_MEDIA_TYPE* type) override;
  STDMETHODIMP IsDiscontinuity() override;
  STDMETHODIMP SetDiscontinuity(BOOL discontinuity) override;
  STDMETHODIMP GetMediaTime(LONGLONG* start, LONGLONG* end) override;
  STDMETHODIMP SetMediaTime(LONGLONG* start, LONGLONG* end) override;

  // Points the sample at other memory (allocators that hand out memory of their own).
  HRESULT SetPointer(BYTE* buffer, LONG length);
  // Clears the times, flags and type, and makes the whole buffer valid data: the state in
  // which an allocator lends the sample out.
  void ResetProperties();

 private:
  std::atomic<LONG> references_{0};
  IMemAllocator* const allocator_;
  BYTE* buffer_;
  LONG size_;
  LONG actual_;
  REFERENCE_TIME start_ = 0;
  REFERENCE_TIME end_ = 0;
  LONGLONG mediaStart_ = 0;
  LONGLONG mediaEnd_ = 0;
  AM_MEDIA_TYPE* type_ = nullptr;
  bool startValid_ = false;
  bool endValid_ = false;
  bool mediaTimeValid_ = false;
  bool syncPoint_ = false;
  bool preroll_ = false;
  bool discontinuity_ = false;
};
