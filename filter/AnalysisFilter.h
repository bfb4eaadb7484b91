// The analysis filter: a transform filter that analyses every picture on its input and
// passes pictures downstream only as a preview, one in thirty while the Preview option is
// on. Without the option it delivers nothing, though its output must still be connected.
//
// It carries the control interface (the host's way in) and names its property page.
#pragma once

#include <cstdint>

#include "filter/ControlInterface.h"
#include "filter/base/TransformFilter.h"
#include "frame/FrameGeometry.h"
#include "frame/FrameIntake.h"
#include "platform/PropertyPages.h"

class CPosPassThru;

class CAnalysisFilter : public CTransformFilter, public CControlInterface, public ISpecifyPropertyPages {
 public:
  // The class factory's creation function: null, with E_OUTOFMEMORY in *result when
  // given, when the filter or its engine cannot be made.
  static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* result);

  DECLARE_IUNKNOWN

  STDMETHODIMP NonDelegatingQueryInterface(REFIID iid, void** object) override;
  ~CAnalysisFilter() override;

  HRESULT Transform(IMediaSample* input, IMediaSample* output) override;
  HRESULT CheckInputType(const CMediaType* type) override;
  HRESULT CheckTransform(const CMediaType* input, const CMediaType* output) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* receivePin) override;
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

  // Feeds one input sample to the engine; the transform step ignores its result.
  virtual HRESULT AnalyseSample(IMediaSample* sample);

  STDMETHODIMP GetPages(CAUUID* pages) override;

 private:
  explicit CAnalysisFilter(LPUNKNOWN outer);

  HRESULT CopyPreviewFrame(IMediaSample* input, IMediaSample* output);

  FrameGeometry geometry_;  // visible size, strides, FOURCC and half-size flag
  FrameIntake intake_;
  CPosPassThru* position_ = nullptr;  // made on the first request for a position interface
  uint32_t frameCounter_ = 0;         // input samples that went through Receive
};
