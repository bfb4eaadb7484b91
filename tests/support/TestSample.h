// A media sample over a buffer of exactly its size, so that any read or write past it is
// caught, which remembers what is set on it: for driving the intake, the preview copy and
// the filter's input pin without an allocator.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Com.h"
#include "platform/FilterInterfaces.h"

namespace testsupport {

class CTestSample final : public IMediaSample {
 public:
  explicit CTestSample(std::size_t size, BYTE fill = 0);
  CTestSample(CTestSample&&) = default;

  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override { return --references_; }
  STDMETHODIMP GetPointer(BYTE** buffer) override;
  STDMETHODIMP_(LONG) GetSize() override { return static_cast<LONG>(bytes.size()); }
  // timeResult while a time is set.
  STDMETHODIMP GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
  // Null times leave the sample without one.
  STDMETHODIMP SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
  STDMETHODIMP IsSyncPoint() override { return sync ? S_OK : S_FALSE; }
  STDMETHODIMP SetSyncPoint(BOOL value) override;
  STDMETHODIMP IsPreroll() override { return preroll ? S_OK : S_FALSE; }
  STDMETHODIMP SetPreroll(BOOL value) override;
  STDMETHODIMP_(LONG) GetActualDataLength() override { return actual; }
  STDMETHODIMP SetActualDataLength(LONG length) override;
  // A task-memory copy of the announced type, or S_FALSE without one.
  STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** out) override;
  STDMETHODIMP SetMediaType(AM_MEDIA_TYPE* value) override;
  STDMETHODIMP IsDiscontinuity() override { return discontinuity ? S_OK : S_FALSE; }
  STDMETHODIMP SetDiscontinuity(BOOL value) override;
  STDMETHODIMP GetMediaTime(LONGLONG* start, LONGLONG* end) override;
  STDMETHODIMP SetMediaTime(LONGLONG* start, LONGLONG* end) override;

  BYTE* Row(int row, int stride) { return bytes.data() + static_cast<std::ptrdiff_t>(row) * stride; }

  std::vector<BYTE> bytes;
  LONG actual;  // the whole buffer at first
  bool pointerFails = false;
  std::optional<std::pair<REFERENCE_TIME, REFERENCE_TIME>> time;
  HRESULT timeResult = S_OK;
  int setTimeCalls = 0;
  std::optional<std::pair<LONGLONG, LONGLONG>> mediaTime;
  bool sync = false;
  bool preroll = false;
  bool discontinuity = false;
  struct TypeDeleter {
    void operator()(AM_MEDIA_TYPE* type) const noexcept;
  };
  std::unique_ptr<AM_MEDIA_TYPE, TypeDeleter> type;  // the announced type, in task memory

 private:
  ULONG references_ = 1;
};

}  // namespace testsupport
