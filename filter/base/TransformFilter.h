#pragma once
// A filter with one input pin ("XForm In") and one output pin ("XForm Out") that turns each
// input sample into an output sample. Derived filters give the type checks, the output
// types and buffer sizes, and either Transform or a Receive of their own.

#include <atomic>

#include "filter/base/BaseFilter.h"
#include "filter/base/TransformPins.h"

class CTransformFilter : public CBaseFilter {
 public:
  CTransformFilter(const char* name, IUnknown* outer, REFCLSID clsid);
  ~CTransformFilter() override;

  // The virtual operations in this order, so that derived filters override the same slots.
  int GetPinCount() override;
  CBasePin* GetPin(int n) override;
  STDMETHODIMP Stop() override;
  STDMETHODIMP Pause() override;

  // Fills the output sample from the input sample; S_FALSE skips the sample. The default
  // answers E_UNEXPECTED, for filters with a Receive of their own.
  virtual HRESULT Transform(IMediaSample* in, IMediaSample* out);
  virtual HRESULT CheckInputType(const CMediaType* type) = 0;
  virtual HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) = 0;
  virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) = 0;
  virtual HRESULT GetMediaType(int position, CMediaType* type) = 0;
  // Called under the receive lock as the filter leaves and enters the stopped state.
  virtual HRESULT StartStreaming();
  virtual HRESULT StopStreaming();
  virtual HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* type);
  virtual HRESULT CheckConnect(PIN_DIRECTION direction, IPin* pin);
  virtual HRESULT BreakConnect(PIN_DIRECTION direction);
  virtual HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* receivePin);
  // One input sample, on the streaming thread under the receive lock: an output buffer
  // with the input's properties, Transform, then delivery unless Transform skipped it.
  virtual HRESULT Receive(IMediaSample* sample);
  // An output buffer from the output pin's allocator carrying the input sample's times,
  // media times and flags (a discontinuity as well after a skipped sample); the allocator's
  // failure when it gives none.
  virtual HRESULT InitializeOutputSample(IMediaSample* sample, IMediaSample** out);
  virtual HRESULT EndOfStream();
  virtual HRESULT BeginFlush();
  virtual HRESULT EndFlush();
  virtual HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

  CTransformInputPin* InputPin() const { return m_pInput; }
  CTransformOutputPin* OutputPin() const { return m_pOutput; }

 protected:
  friend class CTransformInputPin;
  friend class CTransformOutputPin;

  // Written by state changes and by the streaming thread.
  std::atomic<BOOL> m_bEOSDelivered{FALSE};
  // Set by filters that drop a sample, so that the next output sample is marked as
  // following a gap.
  std::atomic<BOOL> m_bSampleSkipped{FALSE};
  CCritSec m_csFilter;
  CCritSec m_csReceive;
  CTransformInputPin* m_pInput = nullptr;
  CTransformOutputPin* m_pOutput = nullptr;
};
