// The end of lumetra's graph: it takes the analysis filter's preview pictures, counts
// them, and reports the end of the stream to the graph.
#pragma once

#include <atomic>
#include <memory>

#include "filter/base/BaseFilter.h"
#include "filter/base/InputPin.h"

inline constexpr CLSID CLSID_LumetraNullRenderer{
    0xE859A7A2, 0x0EDB, 0x42B5, {0x87, 0xDA, 0xDC, 0x90, 0x64, 0x92, 0x0B, 0x8F}};

class CNullRenderer;

class CNullRendererPin final : public CBaseInputPin {
 public:
  CNullRendererPin(CNullRenderer* filter, CCritSec* lock, HRESULT* phr);

  // Any video type.
  HRESULT CheckMediaType(const CMediaType* type) override;
  STDMETHODIMP Receive(IMediaSample* sample) override;
  STDMETHODIMP EndOfStream() override;

 private:
  CNullRenderer* const renderer_;
};

class CNullRenderer final : public CBaseFilter {
 public:
  // The new renderer with one reference for the caller; null when out of memory.
  static CNullRenderer* Create();

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override;

  // Samples received since the renderer was made.
  int64_t Received() const { return received_.load(std::memory_order_relaxed); }

 private:
  friend class CNullRendererPin;
  CNullRenderer();

  CCritSec lock_;
  std::unique_ptr<CNullRendererPin> pin_;
  std::atomic<int64_t> received_{0};
};
