#pragma once
// An input pin that receives samples through IMemInputPin, in buffers of the allocator that
// the upstream pin chose (its own, or the one this pin offers).

#include <atomic>

#include "filter/base/BasePin.h"

class CBaseInputPin : public CBasePin, public IMemInputPin {
 public:
  CBaseInputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name);

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override;

  // The agreed allocator, else a memory allocator of the pin's own.
  STDMETHODIMP GetAllocator(IMemAllocator** allocator) override;
  STDMETHODIMP NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
  // E_NOTIMPL: no requirements.
  STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) override;
  // Checks that the pin may receive (CheckStreaming) and that a format change the sample
  // announces is acceptable. Derived pins call this first and handle the sample when it
  // answers S_OK. A refused format change is a runtime error: the pin ends its stream,
  // reports EC_ERRORABORT to the graph, answers VFW_E_INVALIDMEDIATYPE, and refuses samples
  // until it is stopped or flushed.
  STDMETHODIMP Receive(IMediaSample* sample) override;
  // Receives the samples in order, stopping at the first that is not received with S_OK.
  STDMETHODIMP ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) override;
  // S_OK when a connected output pin of the filter delivers to a pin that can block, or the
  // filter has no output pins; S_FALSE otherwise.
  STDMETHODIMP ReceiveCanBlock() override;

  STDMETHODIMP BeginFlush() override;
  // Ends the flush and clears a runtime error.
  STDMETHODIMP EndFlush() override;

  HRESULT BreakConnect() override;
  // Clears a runtime error and decommits the allocator.
  HRESULT Inactive() override;

  // S_FALSE while flushing, VFW_E_WRONG_STATE while stopped, VFW_E_RUNTIME_ERROR after a
  // runtime error, else S_OK.
  virtual HRESULT CheckStreaming();

  BOOL IsFlushing() const { return m_bFlushing; }
  BOOL IsReadOnly() const { return m_bReadOnly; }
  IMemAllocator* Allocator() const { return m_pAllocator.Get(); }

 protected:
  ComPtr<IMemAllocator> m_pAllocator;
  BOOL m_bReadOnly = FALSE;
  // Set by control threads and read by the streaming thread.
  std::atomic<BOOL> m_bFlushing{FALSE};
  std::atomic<BOOL> m_bRunTimeError{FALSE};
};
