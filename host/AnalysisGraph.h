// lumetra's graph: a source, the "Quillmark Lumetra Filter" and the null renderer,
// connected pin to pin in the platform's minimal filter graph, and the filter's control
// interface and position pass-through. The source is the file source for a file, or any
// other filter whose one output pin offers the pictures the filter takes.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "tarnwick/AnalysisControl.h"
#include "filter/base/FilterGraph.h"
#include "host/AnalysisOutcome.h"
#include "host/NullRenderer.h"
#include "platform/ComPtr.h"
#include "platform/Seeking.h"

class AnalysisGraph {
 public:
  AnalysisGraph() = default;
  AnalysisGraph(const AnalysisGraph&) = delete;
  AnalysisGraph& operator=(const AnalysisGraph&) = delete;

  // Creates the filter and the renderer and connects the source to them; the graph holds
  // a reference to the source. False with the reason.
  bool Connect(IBaseFilter* source, std::string& error);

  // Hands the filter its parameters and Preview option.
  void Configure(const AnalysisParams& params, bool preview);

  // Sets the graph running, so that the source's samples flow. False with the reason.
  bool Run(std::string& error);
  // Waits for the end of the stream, calling tick now and then, and stops the graph. False
  // with the reason when a filter failed; false and no reason when stop was set meanwhile.
  bool WaitForEnd(const std::function<void()>& tick, const std::atomic<bool>& stop,
                  std::string& error);
  // Plays from the positions set through Seeking() to the end of the stream: Run, then
  // WaitForEnd.
  bool Play(const std::function<void()>& tick, const std::atomic<bool>& stop, std::string& error);

  // Has the filter export the finished segments at this frame rate (0: the filter works it
  // out) and reads them into outcome: the series its sink received and its store, read in
  // place. False when the filter gave no results.
  bool ReadResults(double frameRate, AnalysisOutcome& outcome);

  CNullRenderer* Renderer() const { return renderer_.Get(); }
  IAnalysisControl* Control() const { return control_.Get(); }
  IMediaSeeking* Seeking() const { return seeking_.Get(); }

 private:
  // Released from the last up: the filter's interfaces, then the graph, which stops,
  // disconnects and lets go of its filters, then the filters themselves.
  ComPtr<IBaseFilter> source_;
  ComPtr<IBaseFilter> filter_;
  ComPtr<CNullRenderer> renderer_;
  ComPtr<CFilterGraph> graph_;
  ComPtr<IAnalysisControl> control_;
  ComPtr<IMediaSeeking> seeking_;
};
