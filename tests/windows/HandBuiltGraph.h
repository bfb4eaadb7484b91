// The system's own filter graph, built pin by pin as a host builds it: File Source
// (Async) reads the file, the AVI Splitter parses it, the filter under test (if any) sits
// on the video stream, and the Null Renderer takes what comes out. The graph runs without
// a clock, as fast as the filters go.
#pragma once

#include <dshow.h>

#include <string>

#include "platform/ComPtr.h"

class HandBuiltGraph {
 public:
  HandBuiltGraph() = default;
  HandBuiltGraph(const HandBuiltGraph&) = delete;
  HandBuiltGraph& operator=(const HandBuiltGraph&) = delete;
  ~HandBuiltGraph();

  // Makes the graph, loads the file and connects the source to the splitter.
  bool Open(const std::wstring& path, std::string& error);
  // Connects the splitter's video output through filter (null: straight) to the renderer.
  bool Connect(IBaseFilter* filter, std::string& error);
  // Runs until the renderer reports the end of the stream, then stops.
  bool RunToEnd(DWORD timeoutMilliseconds, std::string& error);

  // The stream's length in 100-ns units, from the graph's seeking interface.
  LONGLONG Duration() const;
  // The splitter's video output type, once connected; its format block belongs to the graph.
  const AM_MEDIA_TYPE& VideoType() const { return videoType_; }

 private:
  bool Add(REFCLSID clsid, const wchar_t* name, ComPtr<IBaseFilter>& filter, std::string& error);
  bool ConnectPins(IPin* output, IBaseFilter* downstream, std::string& error);

  ComPtr<IGraphBuilder> graph_;
  ComPtr<IBaseFilter> source_;
  ComPtr<IBaseFilter> splitter_;
  ComPtr<IBaseFilter> renderer_;
  AM_MEDIA_TYPE videoType_{};
};

// "0x8004022A" and the like, for messages.
std::string HresultText(HRESULT hr);
