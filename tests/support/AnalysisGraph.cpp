/*
 * Builds and drives a chain of three filters on the caller's thread. The constructor creates them
 * and takes a reference on each, the connect calls join their pins, and the destructor stops the
 * chain, breaks the links and gives the references back. A caller checks Created() first, then
 * connects the input, then the output, then runs: apart from Stop and the destructor, the methods
 * use the filter without testing it for null.
 */
#include "tests/support/AnalysisGraph.h"

#include "platform/ComPtr.h"

namespace testsupport {

AnalysisGraph::AnalysisGraph(Feed feed) : source(new CPushSource), sink(new CSinkFilter(GUID_NULL)) {
  // A size other than 0 takes the place of the type's sample size in CPushPin::DecideBufferSize.
  if (feed == Feed::kReceived) source->pin.bufferBytes = 1;
  source->NonDelegatingAddRef();
  sink->NonDelegatingAddRef();
  HRESULT hr = S_OK;
  filter = static_cast<CAnalysisFilter*>(CAnalysisFilter::CreateInstance(nullptr, &hr));
  if (filter == nullptr) return;
  filter->NonDelegatingAddRef();
  // Points into the filter and holds no reference of its own, so it is valid only as long as the
  // filter is.
  control = static_cast<IAnalysisControl*>(filter);
}

AnalysisGraph::AnalysisGraph(const AM_MEDIA_TYPE& type, Feed feed) : AnalysisGraph(feed) {
  source->pin.offered = {type};
}

AnalysisGraph::~AnalysisGraph() {
  Stop();
  if (filter != nullptr) {
    Disconnect();
    filter->NonDelegatingRelease();
  }
  source->NonDelegatingRelease();
  sink->NonDelegatingRelease();
}

void AnalysisGraph::Disconnect() {
  // Connected pins hold each other's filters: the links go before the references.
  source->pin.Disconnect();
  filter->InputPin()->Disconnect();
  filter->OutputPin()->Disconnect();
  sink->pin.Disconnect();
}

HRESULT AnalysisGraph::ConnectInput() {
  if (source->pin.offered.empty()) return VFW_E_NO_ACCEPTABLE_TYPES;
  return source->pin.Connect(filter->InputPin(), &source->pin.offered.front());
}

HRESULT AnalysisGraph::Offer(const AM_MEDIA_TYPE& type) {
  Stop();
  Disconnect();
  CMediaType offered;
  const HRESULT hr = offered.Set(type);
  if (FAILED(hr)) return hr;
  // Replaced only once the copy has succeeded; after a failure the old offer stands, though the
  // pins are already apart.
  source->pin.offered = {offered};
  return S_OK;
}

HRESULT AnalysisGraph::ConnectInput(const AM_MEDIA_TYPE& type) {
  const HRESULT hr = Offer(type);
  return FAILED(hr) ? hr : ConnectInput();
}

HRESULT AnalysisGraph::ConnectOutput() {
  Stop();
  filter->OutputPin()->Disconnect();
  sink->pin.Disconnect();
  return filter->OutputPin()->Connect(&sink->pin, nullptr);
}

HRESULT AnalysisGraph::Run() {
  // Downstream first, so that the sink and the filter are running before the source can deliver. A
  // failure leaves the filters already started running until Stop.
  for (IBaseFilter* f : {static_cast<IBaseFilter*>(sink), static_cast<IBaseFilter*>(filter),
                         static_cast<IBaseFilter*>(source)}) {
    const HRESULT hr = f->Run(0);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

void AnalysisGraph::Stop() {
  if (filter == nullptr) return;
  for (IBaseFilter* f : {static_cast<IBaseFilter*>(source), static_cast<IBaseFilter*>(filter),
                         static_cast<IBaseFilter*>(sink)}) {
    f->Stop();
  }
}

HRESULT AnalysisGraph::Receive(IMediaSample* sample) {
  ComPtr<IMemInputPin> input;
  const HRESULT hr = filter->InputPin()->QueryInterface(IID_IMemInputPin, input.PutVoid());
  if (FAILED(hr)) return hr;
  return input->Receive(sample);
}

}  // namespace testsupport
