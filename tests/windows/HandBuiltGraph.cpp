/*
 * Assembles a playback graph by hand, from file source through AVI splitter and an optional filter
 * to a null renderer, and runs it to completion. Open comes first, as it creates the graph and the
 * splitter that Connect builds on; Connect then completes the chain and stores the agreed video
 * type, and RunToEnd plays it. The filters and the graph are held in members across these calls,
 * and COM must already be initialised on the calling thread.
 */
#include "tests/windows/HandBuiltGraph.h"

#include <cstdio>

// The Null Renderer's class lives in the system's identifier library; mingw-w64's headers
// do not declare it.
extern "C" const CLSID CLSID_NullRenderer;

namespace {

// The first pin of the filter in that direction that is not connected yet.
ComPtr<IPin> FreePin(IBaseFilter* filter, PIN_DIRECTION wanted) {
  ComPtr<IEnumPins> pins;
  if (FAILED(filter->EnumPins(pins.Put()))) return {};
  ComPtr<IPin> pin;
  while (pins->Next(1, pin.Put(), nullptr) == S_OK) {
    PIN_DIRECTION direction;
    ComPtr<IPin> peer;
    // Only the explicit not-connected code counts as free; a connected pin returns S_OK and any
    // other failure rules the pin out too.
    if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted &&
        pin->ConnectedTo(peer.Put()) == VFW_E_NOT_CONNECTED)
      return pin;
  }
  return {};
}

// The splitter's output that carries video: the one whose offered types are video.
ComPtr<IPin> VideoOutput(IBaseFilter* splitter) {
  // Gives a result only once the splitter's input is connected, since its output pins come from
  // the parsed file.
  ComPtr<IEnumPins> pins;
  if (FAILED(splitter->EnumPins(pins.Put()))) return {};
  ComPtr<IPin> pin;
  while (pins->Next(1, pin.Put(), nullptr) == S_OK) {
    PIN_DIRECTION direction;
    if (FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_OUTPUT) continue;
    ComPtr<IEnumMediaTypes> types;
    if (FAILED(pin->EnumMediaTypes(types.Put()))) continue;
    AM_MEDIA_TYPE* type = nullptr;
    bool video = false;
    while (!video && types->Next(1, &type, nullptr) == S_OK) {
      video = IsEqualGUID(type->majortype, MEDIATYPE_Video);
      // The enumerator hands over both the structure and its format block, so each type looked at
      // is freed here, the block first because its address is in the structure.
      CoTaskMemFree(type->pbFormat);
      CoTaskMemFree(type);
    }
    if (video) return pin;
  }
  return {};
}

}  // namespace

std::string HresultText(HRESULT hr) {
  // The text needs 11 bytes: two for the prefix, eight digits and the terminator, as in 0x80004005
  // for E_FAIL.
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

HandBuiltGraph::~HandBuiltGraph() {
  if (graph_) {
    ComPtr<IMediaControl> control;
    // Stopping first ends streaming before the members release the filters.
    if (SUCCEEDED(graph_.As(IID_IMediaControl, control))) control->Stop();
  }
  CoTaskMemFree(videoType_.pbFormat);
}

bool HandBuiltGraph::Add(REFCLSID clsid, const wchar_t* name, ComPtr<IBaseFilter>& filter, std::string& error) {
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.PutVoid());
  if (SUCCEEDED(hr)) hr = graph_->AddFilter(filter.Get(), name);
  // Copying wide characters one by one into a narrow string suits the plain ASCII names used in
  // this code.
  if (FAILED(hr)) error = "cannot add the filter \"" + std::string(name, name + wcslen(name)) + "\": " + HresultText(hr);
  return SUCCEEDED(hr);
}

bool HandBuiltGraph::ConnectPins(IPin* output, IBaseFilter* downstream, std::string& error) {
  const ComPtr<IPin> input = FreePin(downstream, PINDIR_INPUT);
  if (!input) {
    error = "a filter has no free input pin";
    return false;
  }
  // ConnectDirect never inserts converters between the pins, so a failure means these two filters
  // could not agree; the null type leaves the choice of format to them.
  const HRESULT hr = graph_->ConnectDirect(output, input.Get(), nullptr);
  if (FAILED(hr)) error = "cannot connect two pins: " + HresultText(hr);
  return SUCCEEDED(hr);
}

bool HandBuiltGraph::Open(const std::wstring& path, std::string& error) {
  HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph_.PutVoid());
  if (FAILED(hr)) {
    error = "no filter graph: " + HresultText(hr);
    return false;
  }
  // No reference clock: samples are rendered as soon as they arrive.
  ComPtr<IMediaFilter> timing;
  if (SUCCEEDED(graph_.As(IID_IMediaFilter, timing))) timing->SetSyncSource(nullptr);

  if (!Add(CLSID_AsyncReader, L"File Source (Async)", source_, error)) return false;
  ComPtr<IFileSourceFilter> file;
  hr = source_.As(IID_IFileSourceFilter, file);
  // Loading precedes the connection below because the splitter has to read the file to accept its
  // input.
  if (SUCCEEDED(hr)) hr = file->Load(path.c_str(), nullptr);
  if (FAILED(hr)) {
    error = "the file source cannot open the file: " + HresultText(hr);
    return false;
  }
  if (!Add(CLSID_AviSplitter, L"AVI Splitter", splitter_, error)) return false;
  const ComPtr<IPin> read = FreePin(source_.Get(), PINDIR_OUTPUT);
  return read && ConnectPins(read.Get(), splitter_.Get(), error);
}

bool HandBuiltGraph::Connect(IBaseFilter* filter, std::string& error) {
  if (!Add(CLSID_NullRenderer, L"Null Renderer", renderer_, error)) return false;
  const ComPtr<IPin> video = VideoOutput(splitter_.Get());
  if (!video) {
    error = "the splitter offers no video stream";
    return false;
  }
  if (filter == nullptr) {
    if (!ConnectPins(video.Get(), renderer_.Get(), error)) return false;
  } else {
    HRESULT hr = graph_->AddFilter(filter, L"Filter under test");
    if (FAILED(hr)) {
      error = "cannot add the filter under test: " + HresultText(hr);
      return false;
    }
    // The input is connected before an output is looked for, since a transform usually offers
    // output types only once its input type is known.
    if (!ConnectPins(video.Get(), filter, error)) return false;
    const ComPtr<IPin> out = FreePin(filter, PINDIR_OUTPUT);
    if (!out || !ConnectPins(out.Get(), renderer_.Get(), error)) return false;
  }
  // Read from the splitter's side after connecting, so it is the type agreed for the source video,
  // whatever the filter sends on. The format block it allocates is freed in the destructor.
  const HRESULT hr = video->ConnectionMediaType(&videoType_);
  if (FAILED(hr)) error = "no connection type: " + HresultText(hr);
  return SUCCEEDED(hr);
}

bool HandBuiltGraph::RunToEnd(DWORD timeoutMilliseconds, std::string& error) {
  ComPtr<IMediaControl> control;
  ComPtr<IMediaEvent> events;
  HRESULT hr = graph_.As(IID_IMediaControl, control);
  if (SUCCEEDED(hr)) hr = graph_.As(IID_IMediaEvent, events);
  if (SUCCEEDED(hr)) hr = control->Run();
  if (FAILED(hr)) {
    error = "the graph does not run: " + HresultText(hr);
    return false;
  }
  LONG code = 0;
  // A timeout gives E_ABORT, while an error or user abort gives S_OK with another event code, so
  // both values are tested below. A timeout of INFINITE becomes -1, which waits without limit.
  hr = events->WaitForCompletion(static_cast<LONG>(timeoutMilliseconds), &code);
  // Stops on success and failure alike, before the outcome is judged, so that streaming is over
  // when the caller goes on to read results.
  control->Stop();
  if (hr != S_OK || code != EC_COMPLETE) {
    error = "the graph did not reach the end: " + HresultText(hr) + ", event " + std::to_string(code);
    return false;
  }
  return true;
}

// In the default time format the value counts 100-nanosecond units, so a ten-second clip gives
// 100000000. It stays 0 when the graph offers no seeking.
LONGLONG HandBuiltGraph::Duration() const {
  ComPtr<IMediaSeeking> seeking;
  LONGLONG duration = 0;
  if (SUCCEEDED(graph_.As(IID_IMediaSeeking, seeking))) seeking->GetDuration(&duration);
  return duration;
}
