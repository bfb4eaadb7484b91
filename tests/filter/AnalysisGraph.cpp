/*
 * Builds and runs a chain of source, analysis filter and sink without a graph manager. Graph
 * creates the three filters and holds a reference to each; its methods connect the pins, start the
 * filters and stop them. FrameSource::Push then copies a picture into a buffer from the pin's
 * allocator and delivers it down the chain. Connect the input and output and call Run before
 * pushing.
 */
#include "AnalysisGraph.h"

#include <cstring>

#include "filter/VideoTypes.h"
#include "platform/MediaGuids.h"
#include "platform/WideStrings.h"

namespace analysis_graph {

FramePin::FramePin(FrameSource* filter, CCritSec* lock) : CBaseOutputPin("frame pin", filter, lock, nullptr, WIDE("Out")) {}

// S_FALSE is a success code, so a caller has to compare with S_OK to see the refusal.
HRESULT FramePin::CheckMediaType(const CMediaType* type) { return *type == offered ? S_OK : S_FALSE; }

HRESULT FramePin::GetMediaType(int position, CMediaType* type) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  *type = offered;
  return S_OK;
}

HRESULT FramePin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) {
  properties->cBuffers = 2;
  // Push fills stride times rows bytes, so the offered sample size must be at least that.
  properties->cbBuffer = static_cast<LONG>(offered.lSampleSize);
  ALLOCATOR_PROPERTIES actual{};
  return allocator->SetProperties(properties, &actual);
}

FrameSource::FrameSource(const AM_MEDIA_TYPE& type)
    : CBaseFilter("frame source", nullptr, &lock, GUID_NULL), pin(this, &lock) {
  pin.offered = type;
}

HRESULT FrameSource::Push(const std::vector<uint8_t>& packed, int rows, REFERENCE_TIME start, REFERENCE_TIME stop) {
  IMediaSample* sample = nullptr;
  HRESULT hr = pin.GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
  if (FAILED(hr)) return hr;
  BYTE* buffer = nullptr;
  sample->GetPointer(&buffer);
  const int stride = BitmapStride(*BitmapHeader(pin.offered));
  // The row length follows from the data, so rows must not be zero. For example, 6144 bytes in 48
  // rows give 128, which must not exceed the stride.
  const std::size_t rowLength = packed.size() / static_cast<std::size_t>(rows);
  // The padding value goes in first and the rows are copied over it, so it remains only beyond the
  // end of each row.
  std::memset(buffer, kPadding, static_cast<std::size_t>(stride) * rows);
  for (int r = 0; r < rows; ++r) std::memcpy(buffer + r * stride, packed.data() + r * rowLength, rowLength);
  sample->SetActualDataLength(stride * rows);
  sample->SetTime(&start, &stop);
  sample->SetSyncPoint(TRUE);
  hr = pin.Deliver(sample);
  // Gives back the reference from GetDeliveryBuffer whether or not delivery succeeded, so the
  // buffer can be used again.
  sample->Release();
  return hr;
}

Graph::Graph(const AM_MEDIA_TYPE& type)
    : source(new FrameSource(type)), sink(new testfilters::SinkFilter(type.subtype)) {
  source->NonDelegatingAddRef();
  sink->NonDelegatingAddRef();
  HRESULT hr = S_OK;
  CUnknown* created = CAnalysisFilter::CreateInstance(nullptr, &hr);
  filter = static_cast<CAnalysisFilter*>(created);
  // Both filter and control stay null if creation fails; the connecting methods and Run need a
  // filter.
  if (filter == nullptr) return;
  filter->NonDelegatingAddRef();
  control = static_cast<IAnalysisControl*>(filter);
}

Graph::~Graph() {
  // The filters must be stopped before their pins are disconnected.
  Stop();
  // Connected pins hold each other's filters: the links go before the references.
  if (filter != nullptr) {
    // Disconnect clears only its own side of a link, so both ends are called.
    source->pin.Disconnect();
    filter->InputPin()->Disconnect();
    filter->OutputPin()->Disconnect();
    sink->pin.Disconnect();
    filter->NonDelegatingRelease();
  }
  source->NonDelegatingRelease();
  sink->NonDelegatingRelease();
}

HRESULT Graph::ConnectInput() { return source->pin.Connect(filter->InputPin(), &source->pin.offered); }

HRESULT Graph::ConnectOutput() { return filter->OutputPin()->Connect(&sink->pin, nullptr); }

HRESULT Graph::Run() {
  // Downstream filters start first, so that they are ready when the source begins.
  for (IBaseFilter* f : {static_cast<IBaseFilter*>(sink), static_cast<IBaseFilter*>(filter),
                         static_cast<IBaseFilter*>(source)}) {
    const HRESULT hr = f->Run(0);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

void Graph::Stop() {
  // The destructor calls this even when no filter was created.
  if (filter == nullptr) return;
  for (IBaseFilter* f : {static_cast<IBaseFilter*>(source), static_cast<IBaseFilter*>(filter),
                         static_cast<IBaseFilter*>(sink)}) {
    f->Stop();
  }
}

}  // namespace analysis_graph
