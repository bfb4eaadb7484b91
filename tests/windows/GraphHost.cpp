// A host of the filter on Windows, written as any host would be against the system's own
// headers: it builds the system's filter graph by hand around the filter (created by its
// class through the registry), runs a clip to the end, finishes the segment, reads the
// results in place through the control interface, has them exported to its sink and
// writes them as the JSON document that lumetra --json writes.
//
//   windows_graph_host <clip.avi> <results.json>    analyse the clip
//   windows_graph_host --without-filter <clip.avi>  only run the graph (proves the harness)
//
// Exit status 0 on success; a message on standard error otherwise.
#include <dshow.h>
#include <dvdmedia.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/AnalysisOutcome.h"
#include "host/JsonExport.h"
#include "host/SeriesCapture.h"
#include "tarnwick/AnalysisControl.h"
#include "tarnwick/ClassIds.h"
#include "tests/windows/HandBuiltGraph.h"

namespace {

constexpr DWORD kGraphTimeout = 120'000;  // milliseconds
constexpr DWORD kSinkCookie = 1;

int Fail(const std::string& message) {
  std::fprintf(stderr, "windows_graph_host: %s\n", message.c_str());
  return 1;
}

std::string Narrow(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size - 1 : 0, '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
  return out;
}

// The time one frame lasts, from the splitter's video type; 0 when the type does not say.
REFERENCE_TIME FrameDuration(const AM_MEDIA_TYPE& type) {
  if (IsEqualGUID(type.formattype, FORMAT_VideoInfo) && type.cbFormat >= sizeof(VIDEOINFOHEADER))
    return reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame;
  if (IsEqualGUID(type.formattype, FORMAT_VideoInfo2) && type.cbFormat >= sizeof(VIDEOINFOHEADER2))
    return reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->AvgTimePerFrame;
  return 0;
}

// The picture as the splitter delivers it: size, four-character code and frame rate.
void DescribeSource(const AM_MEDIA_TYPE& type, SourceInfo& source) {
  const BITMAPINFOHEADER* bitmap = nullptr;
  if (IsEqualGUID(type.formattype, FORMAT_VideoInfo) && type.cbFormat >= sizeof(VIDEOINFOHEADER)) {
    bitmap = &reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
  } else if (IsEqualGUID(type.formattype, FORMAT_VideoInfo2) && type.cbFormat >= sizeof(VIDEOINFOHEADER2)) {
    bitmap = &reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->bmiHeader;
  }
  if (bitmap != nullptr) {
    source.width = bitmap->biWidth;
    source.height = bitmap->biHeight < 0 ? -bitmap->biHeight : bitmap->biHeight;
  }
  source.pixelFormat = IsEqualGUID(type.subtype, MEDIASUBTYPE_RGB32) ? "RG32" : "YUY2";
  const REFERENCE_TIME frameTime = FrameDuration(type);
  source.frameRate = frameTime > 0 ? 1e7 / static_cast<double>(frameTime) : 0.0;
}

// When each frame was on screen. The AVI splitter stamps the frame n of an uncompressed
// stream with n frame durations, its presentation time.
SegmentTimes FrameTimes(const AM_MEDIA_TYPE& type, int32_t frames) {
  SegmentTimes times;
  const REFERENCE_TIME frameTime = FrameDuration(type);
  for (int32_t n = 0; n < frames; ++n) times.frames.push_back(n * frameTime);
  times.end = frames * frameTime;
  return times;
}

int RunWithoutFilter(const std::wstring& clip) {
  HandBuiltGraph graph;
  std::string error;
  if (!graph.Open(clip, error) || !graph.Connect(nullptr, error) || !graph.RunToEnd(kGraphTimeout, error))
    return Fail(error);
  std::printf("the graph ran to the end: %lld units\n", static_cast<long long>(graph.Duration()));
  return 0;
}

int Analyse(const std::wstring& clip, const std::wstring& jsonPath) {
  HandBuiltGraph graph;
  std::string error;
  if (!graph.Open(clip, error)) return Fail(error);

  ComPtr<IBaseFilter> filter;
  HRESULT hr = CoCreateInstance(CLSID_AnalysisFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.PutVoid());
  if (FAILED(hr)) return Fail("the filter's class is not available (is the module registered?): " + HresultText(hr));
  ComPtr<IAnalysisControl> control;
  hr = filter.As(IID_IAnalysisControl, control);
  if (FAILED(hr)) return Fail("the filter has no control interface: " + HresultText(hr));
  if (!graph.Connect(filter.Get(), error)) return Fail(error);

  // The output file is created empty and held open; opening it resets the analysis.
  const std::wstring held = jsonPath + L".held";
  hr = control->SetOutputFile(held.c_str());
  if (hr != S_OK) return Fail("SetOutputFile: " + HresultText(hr));
  // A duration of 0: the filter asks the system's media detector for the stream length.
  hr = control->SetSourceFile(clip.c_str(), 0.0);
  if (hr != S_OK) return Fail("SetSourceFile: " + HresultText(hr));
  AnalysisOutcome outcome;
  control->SetParameters(&outcome.params);
  // Preview pictures go down to the renderer: the output pin delivers through the system's
  // allocator too.
  const BYTE preview = 1;
  control->SetOptions(&preview, 1);

  const LONGLONG duration = graph.Duration();
  control->BeginSegment(0, duration);
  if (!graph.RunToEnd(kGraphTimeout, error)) return Fail(error);
  control->Finish();

  outcome.source.path = Narrow(clip);
  DescribeSource(graph.VideoType(), outcome.source);
  if (outcome.source.frameRate > 0.0) control->SetFrameRate(static_cast<float>(outcome.source.frameRate));
  control->SetSink(&outcome.series, kSinkCookie);
  control->ExportResults();
  control->SetSink(nullptr, kSinkCookie);

  ResultStore* store = nullptr;
  AnalysisResult* current = nullptr;
  control->GetResultStore(&store);
  control->GetResult(&current);
  if (store == nullptr || store->segments.size() != 1 || current != &store->segments[0] || outcome.series.Failed())
    return Fail("the filter gave no results");
  outcome.store = store;
  outcome.times.push_back(FrameTimes(graph.VideoType(), current->frameCount));

  std::ofstream out(std::filesystem::path(jsonPath), std::ios::binary);
  out << WriteJson(outcome);
  out.close();
  if (!out) return Fail("cannot write " + Narrow(jsonPath));
  std::printf("%d frames, %d shots\n", current->frameCount, current->shotCount);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return Fail("no COM");
  int status;
  if (argc == 3 && std::wstring(argv[1]) == L"--without-filter") {
    status = RunWithoutFilter(argv[2]);
  } else if (argc == 3) {
    status = Analyse(argv[1], argv[2]);
  } else {
    status = Fail("usage: windows_graph_host <clip.avi> <results.json> | --without-filter <clip.avi>");
  }
  CoUninitialize();
  return status;
}
