#include "host/AnalysisGraph.h"

#include "host/FilterModule.h"
#include "host/VideoDecoder.h"

namespace {

constexpr DWORD kPollMilliseconds = 200;
constexpr DWORD kSinkCookie = 1;

// What failed and how; running out of memory says so alone.
std::string Because(const std::string& what, HRESULT hr) {
  return hr == E_OUTOFMEMORY ? kOutOfMemory : what + " (" + HresultText(hr) + ")";
}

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

HRESULT ConnectFilters(CFilterGraph* graph, IBaseFilter* from, IBaseFilter* to) {
  IPin* output = FindPin(from, PINDIR_OUTPUT);
  IPin* input = FindPin(to, PINDIR_INPUT);
  const HRESULT hr =
      output != nullptr && input != nullptr ? graph->ConnectDirect(output, input, nullptr) : E_FAIL;
  if (output != nullptr) output->Release();
  if (input != nullptr) input->Release();
  return hr;
}

}  // namespace

AnalysisGraph::~AnalysisGraph() {
  if (seeking_ != nullptr) seeking_->Release();
  if (control_ != nullptr) control_->Release();
  // The graph stops, disconnects and lets go of its filters; then ours go.
  if (graph_ != nullptr) graph_->Release();
  if (renderer_ != nullptr) renderer_->Release();
  if (filter_ != nullptr) filter_->Release();
}

bool AnalysisGraph::Connect(IBaseFilter* source, std::string& error) {
  source_ = ComPtr<IBaseFilter>(source);
  graph_ = CFilterGraph::Create();
  filter_ = CreateAnalysisFilter(error);
  if (filter_ == nullptr) return false;
  renderer_ = CNullRenderer::Create();
  if (graph_ == nullptr || renderer_ == nullptr) {
    error = kOutOfMemory;
    return false;
  }
  HRESULT hr = filter_->QueryInterface(IID_IAnalysisControl, reinterpret_cast<void**>(&control_));
  if (FAILED(hr) || control_ == nullptr) {
    error = Because("the filter has no control interface", hr);
    return false;
  }
  hr = filter_->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking_));
  if (FAILED(hr) || seeking_ == nullptr) {
    error = Because("the filter does not pass seeking on", hr);
    return false;
  }
  for (const auto& [filter, name] : {std::pair<IBaseFilter*, LPCWSTR>{source_.Get(), u"Source"},
                                     {filter_, u"Quillmark Lumetra Filter"},
                                     {renderer_, u"Null Renderer"}}) {
    hr = graph_->AddFilter(filter, name);
    if (FAILED(hr)) {
      error = Because("the graph does not take its filters", hr);
      return false;
    }
  }
  // The filter refuses samples while its output is unconnected, so both sides are joined.
  hr = ConnectFilters(graph_, source_.Get(), filter_);
  if (FAILED(hr)) {
    error = Because("the filter refuses the decoded pictures", hr);
    return false;
  }
  hr = ConnectFilters(graph_, filter_, renderer_);
  if (FAILED(hr)) {
    error = Because("the filter's output does not connect", hr);
    return false;
  }
  return true;
}

void AnalysisGraph::Configure(const AnalysisParams& params, bool preview) {
  control_->SetParameters(&params);
  const BYTE option = preview ? 1 : 0;
  control_->SetOptions(&option, 1);
}

bool AnalysisGraph::Run(std::string& error) {
  const HRESULT hr = graph_->Run();
  if (SUCCEEDED(hr)) return true;
  error = Because("the graph does not run", hr);
  graph_->Stop();
  return false;
}

bool AnalysisGraph::WaitForEnd(const std::function<void()>& tick, const std::atomic<bool>& stop,
                               std::string& error) {
  HRESULT hr = S_OK;
  LONG event = 0;
  do {
    hr = graph_->WaitForCompletion(kPollMilliseconds, &event);
    tick();
  } while (hr == E_ABORT && !stop);
  const HRESULT failure = graph_->RuntimeError();
  graph_->Stop();
  if (stop) return false;
  if (hr == S_OK && event == EC_COMPLETE) return true;
  error = Because("the analysis stopped early", FAILED(failure) ? failure : hr);
  return false;
}

bool AnalysisGraph::Play(const std::function<void()>& tick, const std::atomic<bool>& stop,
                         std::string& error) {
  return Run(error) && WaitForEnd(tick, stop, error);
}

bool AnalysisGraph::ReadResults(double frameRate, AnalysisOutcome& outcome) {
  // The host tells the frame rate itself rather than have the filter guess it from the
  // segment's whole seconds.
  if (frameRate > 0.0) control_->SetFrameRate(static_cast<float>(frameRate));
  control_->SetSink(&outcome.series, kSinkCookie);
  control_->ExportResults();
  control_->SetSink(nullptr, kSinkCookie);
  ResultStore* store = nullptr;
  control_->GetResultStore(&store);
  if (store == nullptr || outcome.series.Failed()) return false;
  outcome.store = store;
  return true;
}
