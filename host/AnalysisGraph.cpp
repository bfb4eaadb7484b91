#include "host/AnalysisGraph.h"

#include "host/FilterModule.h"

namespace {

constexpr int kPollMilliseconds = 200;
constexpr int kPollsForEnd = 50;  // ten seconds for the end to pass the filter

// The filter's pin in the given direction, with a reference taken; null when it has none.
IPin* FindPin(IBaseFilter* filter, PIN_DIRECTION wanted) {
  IEnumPins* pins = nullptr;
  if (FAILED(filter->EnumPins(&pins)) || pins == nullptr) return nullptr;
  IPin* found = nullptr;
  IPin* pin = nullptr;
  ULONG fetched = 0;
  while (found == nullptr && pins->Next(1, &pin, &fetched) == S_OK && fetched == 1) {
    PIN_DIRECTION direction;
    if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted) {
      found = pin;
    } else {
      pin->Release();
    }
  }
  pins->Release();
  return found;
}

HRESULT ConnectPins(IBaseFilter* from, IBaseFilter* to) {
  IPin* output = FindPin(from, PINDIR_OUTPUT);
  IPin* input = FindPin(to, PINDIR_INPUT);
  const HRESULT hr = output != nullptr && input != nullptr ? output->Connect(input, nullptr) : E_FAIL;
  if (output != nullptr) output->Release();
  if (input != nullptr) input->Release();
  return hr;
}

}  // namespace

AnalysisGraph::~AnalysisGraph() {
  StopAll();
  if (seeking_ != nullptr) seeking_->Release();
  if (control_ != nullptr) control_->Release();
  // Connections hold no references; pins are disconnected so that no filter points at a
  // released one.
  for (IBaseFilter* filter : {static_cast<IBaseFilter*>(source_), filter_,
                              static_cast<IBaseFilter*>(renderer_)}) {
    if (filter == nullptr) continue;
    for (PIN_DIRECTION direction : {PINDIR_INPUT, PINDIR_OUTPUT}) {
      if (IPin* pin = FindPin(filter, direction)) {
        pin->Disconnect();
        pin->Release();
      }
    }
  }
  if (renderer_ != nullptr) renderer_->Release();
  if (filter_ != nullptr) filter_->Release();
  if (source_ != nullptr) source_->Release();
}

bool AnalysisGraph::OpenSource(const std::string& path, uint32_t fourcc, int conversionThreads,
                               std::string& error) {
  source_ = CFfmpegSource::Create(path, fourcc, conversionThreads, error);
  return source_ != nullptr;
}

bool AnalysisGraph::Connect(std::string& error) {
  filter_ = CreateAnalysisFilter(error);
  if (filter_ == nullptr) return false;
  renderer_ = CNullRenderer::Create();
  if (renderer_ == nullptr) {
    error = "out of memory";
    return false;
  }
  HRESULT hr = filter_->QueryInterface(IID_IAnalysisControl, reinterpret_cast<void**>(&control_));
  if (FAILED(hr) || control_ == nullptr) {
    error = "the filter has no control interface (" + HresultText(hr) + ")";
    return false;
  }
  hr = filter_->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking_));
  if (FAILED(hr) || seeking_ == nullptr) {
    error = "the filter does not pass seeking on (" + HresultText(hr) + ")";
    return false;
  }
  // The filter refuses samples while its output is unconnected, so both sides are joined.
  hr = ConnectPins(source_, filter_);
  if (FAILED(hr)) {
    error = "the filter refuses the decoded pictures (" + HresultText(hr) + ")";
    return false;
  }
  hr = ConnectPins(filter_, renderer_);
  if (FAILED(hr)) {
    error = "the filter's output does not connect (" + HresultText(hr) + ")";
    return false;
  }
  return true;
}

void AnalysisGraph::StopAll() {
  // Downstream first, so that no filter delivers to a stopped one for long.
  if (renderer_ != nullptr) renderer_->Stop();
  if (filter_ != nullptr) filter_->Stop();
  if (source_ != nullptr) source_->Stop();
}

bool AnalysisGraph::Play(const std::function<void(int64_t)>& progress,
                         const std::atomic<bool>& stop) {
  // Paused from the renderer up, so that each filter is ready before samples reach it.
  IBaseFilter* order[] = {renderer_, filter_, source_};
  for (IBaseFilter* filter : order) {
    if (FAILED(filter->Pause())) {
      StopAll();
      return false;
    }
  }
  for (IBaseFilter* filter : order) filter->Run(0);
  CFfmpegSourcePin* pin = source_->OutputPin();
  bool ended = false;
  // A stream that ends early never reaches the renderer's end; one that the source ended
  // reaches it at once, unless a filter between loses it.
  bool early = false;
  int pollsSinceDone = 0;
  while (!ended && !early && !stop) {
    const bool done = pin->StreamDone();
    ended = renderer_->WaitForEndOfStream(kPollMilliseconds);
    if (!ended && done) {
      early = pin->Failed() || pin->RefusedBy() != S_OK || ++pollsSinceDone > kPollsForEnd;
    }
    progress(pin->Delivered());
  }
  StopAll();
  return ended;
}
