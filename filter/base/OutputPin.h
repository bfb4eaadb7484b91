#pragma once
// An output pin that delivers samples to a connected IMemInputPin. On connection it agrees
// an allocator with the input pin: the input pin's own when it sizes buffers as
// DecideBufferSize asks, else a memory allocator of this pin's. The allocator is committed
// while the filter is active.

#include "filter/base/BasePin.h"

class CBaseOutputPin : public CBasePin {
 public:
  CBaseOutputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name);
  ~CBaseOutputPin() override;

  // Samples arrive only at input pins: E_UNEXPECTED.
  STDMETHODIMP EndOfStream() override;
  STDMETHODIMP BeginFlush() override;
  STDMETHODIMP EndFlush() override;

  // Requires an input pin that takes samples through IMemInputPin.
  HRESULT CheckConnect(IPin* pin) override;
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT BreakConnect() override;
  // Commits the allocator (VFW_E_NO_ALLOCATOR without one); Inactive decommits it.
  HRESULT Active() override;
  HRESULT Inactive() override;

  // Sets the allocator's buffer count and size, given the input pin's requirements.
  virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) = 0;
  virtual HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator);
  virtual HRESULT InitAllocator(IMemAllocator** allocator);

  // A free buffer of the agreed allocator; E_NOINTERFACE before one is agreed.
  virtual HRESULT GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end,
                                    DWORD flags);
  // Passes a sample to the connected input pin; VFW_E_NOT_CONNECTED without one.
  virtual HRESULT Deliver(IMediaSample* sample);
  virtual HRESULT DeliverEndOfStream();
  virtual HRESULT DeliverBeginFlush();
  virtual HRESULT DeliverEndFlush();
  virtual HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

  IMemAllocator* Allocator() const { return m_pAllocator.Get(); }

 protected:
  ComPtr<IMemAllocator> m_pAllocator;
  ComPtr<IMemInputPin> m_pInputPin;
};
