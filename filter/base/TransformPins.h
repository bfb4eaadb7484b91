#pragma once
// The two pins of a transform filter. They send every connection and streaming call to the
// filter: the input pin's type checks to CheckInputType, the output pin's to CheckTransform
// and GetMediaType, its buffer sizes to DecideBufferSize, and the input samples, under the
// filter's receive lock, to the filter's Receive.

#include "filter/base/InputPin.h"
#include "filter/base/OutputPin.h"

class CTransformFilter;
class CPosPassThru;

class CTransformInputPin : public CBaseInputPin {
 public:
  CTransformInputPin(const char* objectName, CTransformFilter* filter, HRESULT* phr, LPCWSTR name);

  HRESULT CheckConnect(IPin* pin) override;
  HRESULT BreakConnect() override;
  HRESULT CompleteConnect(IPin* receivePin) override;
  // The filter's CheckInputType, and CheckTransform against the output's type when the
  // output is connected.
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT SetMediaType(const CMediaType* type) override;
  // VFW_E_NOT_CONNECTED while the output pin is unconnected, then the base checks.
  HRESULT CheckStreaming() override;

  STDMETHODIMP Receive(IMediaSample* sample) override;
  STDMETHODIMP EndOfStream() override;
  STDMETHODIMP BeginFlush() override;
  STDMETHODIMP EndFlush() override;
  STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

 private:
  CTransformFilter* const filter_;
};

class CTransformOutputPin : public CBaseOutputPin {
 public:
  CTransformOutputPin(const char* objectName, CTransformFilter* filter, HRESULT* phr, LPCWSTR name);
  ~CTransformOutputPin() override;

  // IMediaPosition and IMediaSeeking are answered by passing them to the pin upstream of the
  // filter's input.
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override;

  // E_UNEXPECTED until the input pin is connected.
  HRESULT CheckConnect(IPin* pin) override;
  HRESULT BreakConnect() override;
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) override;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT SetMediaType(const CMediaType* type) override;
  // The filter's types; none until the input pin is connected.
  HRESULT GetMediaType(int position, CMediaType* type) override;

 private:
  CTransformFilter* const filter_;
  CPosPassThru* position_ = nullptr;
};
