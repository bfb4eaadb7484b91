/*
 * Builds and plays a three-filter graph, then collects what the analysis left behind. Connect has
 * to succeed first, because the other methods use the pointers it fills without checking them.
 * Configure, a run to the end of the stream and ReadResults follow in that order. Failures come
 * back as false with a readable reason, except a requested stop and missing results, which set
 * none.
 */
#include "host/AnalysisGraph.h"

#include "host/FilterModule.h"
#include "host/VideoDecoder.h"

namespace {

// Longest single wait in WaitForEnd, and so roughly how late a stop request or a tick can come.
constexpr DWORD kPollMilliseconds = 200;
constexpr DWORD kSinkCookie = 1;

// What failed and how; running out of memory says so alone.
std::string Because(const std::string& what, HRESULT hr) {
  return hr == E_OUTOFMEMORY ? kOutOfMemory : what + " (" + HresultText(hr) + ")";
}

// The filter's pin in the given direction; null when it has none.
ComPtr<IPin> FindPin(IBaseFilter* filter, PIN_DIRECTION wanted) {
  ComPtr<IEnumPins> pins;
  if (FAILED(filter->EnumPins(pins.Put())) || pins == nullptr) return nullptr;
  ComPtr<IPin> pin;
  ULONG fetched = 0;
  while (pins->Next(1, pin.Put(), &fetched) == S_OK && fetched == 1) {
    PIN_DIRECTION direction;
    // The first pin that matches wins; one that cannot tell its direction is passed over.
    if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted) return pin;
  }
  return nullptr;
}

HRESULT ConnectFilters(CFilterGraph* graph, IBaseFilter* from, IBaseFilter* to) {
  const ComPtr<IPin> output = FindPin(from, PINDIR_OUTPUT);
  const ComPtr<IPin> input = FindPin(to, PINDIR_INPUT);
  // A missing pin is reported as E_FAIL, so Connect handles it like a refused connection. The null
  // media type leaves the format to the two pins.
  return output != nullptr && input != nullptr
             ? graph->ConnectDirect(output.Get(), input.Get(), nullptr)
             : E_FAIL;
}

}  // namespace

bool AnalysisGraph::Connect(IBaseFilter* source, std::string& error) {
  source_ = ComPtr<IBaseFilter>(source);
  graph_ = ComPtr<CFilterGraph>::Adopt(CFilterGraph::Create());
  // The reason is filled in by CreateAnalysisFilter itself, hence the bare return below.
  filter_ = CreateAnalysisFilter(error);
  if (filter_ == nullptr) return false;
  renderer_ = ComPtr<CNullRenderer>::Adopt(CNullRenderer::Create());
  if (graph_ == nullptr || renderer_ == nullptr) {
    error = kOutOfMemory;
    return false;
  }
  HRESULT hr = filter_->QueryInterface(IID_IAnalysisControl, control_.PutVoid());
  if (FAILED(hr) || control_ == nullptr) {
    error = Because("the filter has no control interface", hr);
    return false;
  }
  hr = filter_->QueryInterface(IID_IMediaSeeking, seeking_.PutVoid());
  if (FAILED(hr) || seeking_ == nullptr) {
    error = Because("the filter does not pass seeking on", hr);
    return false;
  }
  // All three filters join before any pins are connected, since ConnectDirect expects both pins to
  // belong to filters of the graph.
  for (const auto& [filter, name] : {std::pair<IBaseFilter*, LPCWSTR>{source_.Get(), u"Source"},
                                     {filter_.Get(), u"Quillmark Lumetra Filter"},
                                     {renderer_.Get(), u"Null Renderer"}}) {
    hr = graph_->AddFilter(filter, name);
    if (FAILED(hr)) {
      error = Because("the graph does not take its filters", hr);
      return false;
    }
  }
  // The filter refuses samples while its output is unconnected, so both sides are joined.
  hr = ConnectFilters(graph_.Get(), source_.Get(), filter_.Get());
  if (FAILED(hr)) {
    error = Because("the filter refuses the decoded pictures", hr);
    return false;
  }
  hr = ConnectFilters(graph_.Get(), filter_.Get(), renderer_.Get());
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
  // Filters that had already started are stopped again, so a failed Run needs no cleanup by the
  // caller.
  graph_->Stop();
  return false;
}

bool AnalysisGraph::WaitForEnd(const std::function<void()>& tick, const std::atomic<bool>& stop,
                               std::string& error) {
  HRESULT hr = S_OK;
  LONG event = 0;
  // E_ABORT means only that the wait timed out, so the loop goes on. The tick follows every wait,
  // the last included, so even a very short stream gets one.
  do {
    hr = graph_->WaitForCompletion(kPollMilliseconds, &event);
    tick();
  } while (hr == E_ABORT && !stop);
  const HRESULT failure = graph_->RuntimeError();
  graph_->Stop();
  // Stop outranks completion: if both happen in the same round, the result is still false and
  // error stays untouched.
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
  // The sink is lent for the export alone and detached before returning, as it lives in the
  // caller's outcome.
  control_->SetSink(&outcome.series, kSinkCookie);
  control_->ExportResults();
  control_->SetSink(nullptr, kSinkCookie);
  ResultStore* store = nullptr;
  control_->GetResultStore(&store);
  if (store == nullptr || outcome.series.Failed()) return false;
  // Only the pointer is kept, so outcome must not be read after the filter is gone.
  outcome.store = store;
  return true;
}
