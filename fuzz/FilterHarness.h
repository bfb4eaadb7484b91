// The analysis filter between an upstream pin that offers one media type and a sink that
// takes whatever the filter delivers, connected pin to pin and driven on the caller's
// thread, for the fuzz targets of the receive path and the control interface. Samples go
// straight to the filter's input pin, so that their buffers, lengths and types are the
// target's own.
#pragma once

#include <cstdint>
#include <vector>

#include "filter/AnalysisFilter.h"
#include "filter/base/BaseFilter.h"
#include "filter/base/InputPin.h"
#include "filter/base/MediaType.h"
#include "filter/base/OutputPin.h"

namespace fuzzharness {

class Upstream;

class UpstreamPin final : public CBaseOutputPin {
 public:
  UpstreamPin(Upstream* filter, CCritSec* lock);
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  // One byte: the upstream's own buffers are never used.
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) override;

  CMediaType offered;
};

class Upstream final : public CBaseFilter {
 public:
  Upstream();
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? &pin : nullptr; }

  CCritSec lock;
  UpstreamPin pin;
};

class Downstream;

// Takes any type and every sample, and reads each sample's bytes.
class DownstreamPin final : public CBaseInputPin {
 public:
  DownstreamPin(Downstream* filter, CCritSec* lock);
  HRESULT CheckMediaType(const CMediaType* type) override;
  STDMETHODIMP Receive(IMediaSample* sample) override;
};

class Downstream final : public CBaseFilter {
 public:
  Downstream();
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? &pin : nullptr; }

  CCritSec lock;
  DownstreamPin pin;
};

// A sample over a buffer of exactly its size, so that any read or write past it is caught.
class Sample final : public IMediaSample {
 public:
  explicit Sample(std::size_t size) : bytes(size) {}
  ~Sample();
  Sample(const Sample&) = delete;
  Sample& operator=(const Sample&) = delete;

  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override { return --references_; }
  STDMETHODIMP GetPointer(BYTE** buffer) override;
  STDMETHODIMP_(LONG) GetSize() override { return static_cast<LONG>(bytes.size()); }
  STDMETHODIMP GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
  STDMETHODIMP SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
  STDMETHODIMP IsSyncPoint() override { return S_OK; }
  STDMETHODIMP SetSyncPoint(BOOL) override { return S_OK; }
  STDMETHODIMP IsPreroll() override { return S_FALSE; }
  STDMETHODIMP SetPreroll(BOOL) override { return S_OK; }
  STDMETHODIMP_(LONG) GetActualDataLength() override { return actual; }
  STDMETHODIMP SetActualDataLength(LONG length) override;
  // A copy of the announced type, or S_FALSE without one.
  STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** type) override;
  STDMETHODIMP SetMediaType(AM_MEDIA_TYPE* type) override;
  STDMETHODIMP IsDiscontinuity() override { return S_FALSE; }
  STDMETHODIMP SetDiscontinuity(BOOL) override { return S_OK; }
  STDMETHODIMP GetMediaTime(LONGLONG* start, LONGLONG* end) override;
  STDMETHODIMP SetMediaTime(LONGLONG* start, LONGLONG* end) override;

  std::vector<uint8_t> bytes;
  LONG actual = 0;  // at most bytes.size(), as any sample keeps it
  bool timed = false;
  REFERENCE_TIME start = 0;
  REFERENCE_TIME end = 0;
  bool pointerFails = false;
  AM_MEDIA_TYPE* announced = nullptr;  // task memory, owned

 private:
  ULONG references_ = 1;
};

// An uncompressed video type of width x height pixels at bitCount bits, VIDEOINFOHEADER
// format, top-down, with fixed-size samples of the whole picture.
CMediaType VideoType(const GUID& subtype, LONG width, LONG height, WORD bitCount);

// Upstream -> analysis filter -> downstream. Taken apart (stopped, disconnected,
// released) on destruction.
class Graph {
 public:
  Graph();
  ~Graph();
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;

  bool Created() const { return filter != nullptr; }
  // Stops the filters and connects the input anew with this type.
  HRESULT ConnectInput(const AM_MEDIA_TYPE& type);
  HRESULT ConnectOutput();
  HRESULT Run();
  void Stop();
  HRESULT Receive(IMediaSample* sample);

  CAnalysisFilter* filter = nullptr;  // one reference held
  IAnalysisControl* control = nullptr;
  Upstream* upstream;
  Downstream* downstream;

 private:
  void Disconnect();
};

}  // namespace fuzzharness
