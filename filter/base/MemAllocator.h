#pragma once
// The memory allocator: a fixed set of samples over one block of memory, lent out by
// GetBuffer and returned when each sample's last reference goes. Decommit refuses further
// loans at once and frees the memory when the last sample is back.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "filter/base/MediaSample.h"
#include "filter/base/Unknown.h"

class CMemAllocator : public CUnknown, public IMemAllocator {
 public:
  CMemAllocator(const char* name, IUnknown* outer, HRESULT* phr);
  ~CMemAllocator() override;

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override;

  // Buffer sizes are rounded up so that every buffer with its prefix starts aligned;
  // VFW_E_BADALIGN unless the alignment is a power of two.
  STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
  STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* properties) override;
  // VFW_E_SIZENOTSET before the properties ask for at least one non-empty buffer.
  STDMETHODIMP Commit() override;
  STDMETHODIMP Decommit() override;
  // Waits for a free sample unless AM_GBF_NOWAIT (then VFW_E_TIMEOUT); VFW_E_NOT_COMMITTED
  // when not committed or decommitted while waiting. Each loan holds a reference on the
  // allocator until the sample comes back.
  STDMETHODIMP GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end, DWORD flags) override;
  STDMETHODIMP ReleaseBuffer(IMediaSample* sample) override;

 private:
  void FreeMemory();

  std::mutex lock_;
  std::condition_variable returned_;
  ALLOCATOR_PROPERTIES properties_{};
  bool committed_ = false;
  LONG outstanding_ = 0;
  std::unique_ptr<BYTE[]> memory_;
  std::vector<std::unique_ptr<CMediaSample>> samples_;
  std::vector<CMediaSample*> free_;
};
