// lumetra's graph: the file source, the "Quillmark Lumetra Filter" and the null renderer,
// connected pin to pin, and the filter's control interface and position pass-through.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "engine/AnalysisControl.h"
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
  bool OpenSource(const std::string& path, uint32_t fourcc, int conversionThreads,
                  std::string& error);
  // Creates the filter and the renderer and connects the three. False with the reason.
  bool Connect(std::string& error);

  // Plays from the positions set through Seeking() to the end of the stream, calling
  // progress with the frames delivered now and then. False when stop was set meanwhile
  // (the graph is then stopped) or the stream did not end.
  bool Play(const std::function<void(int64_t)>& progress, const std::atomic<bool>& stop);

  CFfmpegSource* Source() const { return source_; }
  CNullRenderer* Renderer() const { return renderer_; }
  IAnalysisControl* Control() const { return control_; }
  IMediaSeeking* Seeking() const { return seeking_; }

 private:
  void StopAll();

  CFfmpegSource* source_ = nullptr;
  IBaseFilter* filter_ = nullptr;
  CNullRenderer* renderer_ = nullptr;
  IAnalysisControl* control_ = nullptr;
  IMediaSeeking* seeking_ = nullptr;
};
