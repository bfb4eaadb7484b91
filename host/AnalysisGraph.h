// lumetra's graph: the file source, the "Quillmark Lumetra Filter" and the null renderer,
// connected pin to pin in the platform's minimal filter graph, and the filter's control
// interface and position pass-through.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "tarnwick/AnalysisControl.h"
#include "filter/base/FilterGraph.h"
#include "host/FfmpegSource.h"
#include "host/NullRenderer.h"
#include "platform/Seeking.h"

class AnalysisGraph {
 public:
  AnalysisGraph() = default;
  AnalysisGraph(const AnalysisGraph&) = delete;
  AnalysisGraph& operator=(const AnalysisGraph&) = delete;
  ~AnalysisGraph();

  // Opens the input. False with the reason when it cannot be decoded.
  bool OpenSource(const std::string& path, PictureFormat format, int conversionThreads,
                  std::string& error);
  // Creates the filter and the renderer and connects the three. False with the reason.
  bool Connect(std::string& error);

  // Plays from the positions set through Seeking() to the end of the stream, calling
  // progress with the frames delivered now and then, and stops the graph. False with the
  // reason when a filter failed; false and no reason when stop was set meanwhile.
  bool Play(const std::function<void(int64_t)>& progress, const std::atomic<bool>& stop,
            std::string& error);

  CFfmpegSource* Source() const { return source_; }
  CNullRenderer* Renderer() const { return renderer_; }
  IAnalysisControl* Control() const { return control_; }
  IMediaSeeking* Seeking() const { return seeking_; }

 private:
  CFilterGraph* graph_ = nullptr;
  CFfmpegSource* source_ = nullptr;
  IBaseFilter* filter_ = nullptr;
  CNullRenderer* renderer_ = nullptr;
  IAnalysisControl* control_ = nullptr;
  IMediaSeeking* seeking_ = nullptr;
};
