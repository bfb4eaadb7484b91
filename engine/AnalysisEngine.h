// The analysis engine: it turns every delivered grey frame into a frame record of the
// current segment and completes each segment when the host finishes it. It orchestrates:
// it holds the parameters, the working pictures and the result store, makes the frame and
// cut measures, and runs the face stage, the shot segmenter and the motion measurement in
// their order. Its parts are private (AnalysisEngineImpl.h), so that what it is built from
// reaches no includer.
//
// The engine takes no lock of its own. Frames arrive on the streaming thread; segments are
// begun, finished and reset, and parameters changed, only while no frame is being analysed.
//
// The cascade search of a face frame runs on the face stage's own thread while the
// following frames are analysed. Its result reaches the frame's record before anything
// can see it: the next face frame, Finish, Export, Reset, BeginSegment and the accessors
// through which records are read wait for it first.
#pragma once

#include <cstdint>
#include <memory>

#include "tarnwick/AnalysisParams.h"
#include "tarnwick/ResultModel.h"

class AnalysisSink;

class CAnalysisEngine {
 public:
  // A new engine with default parameters and no size, or null when its memory cannot be
  // had.
  static std::unique_ptr<CAnalysisEngine> Create() noexcept;
  CAnalysisEngine(const CAnalysisEngine&) = delete;
  CAnalysisEngine& operator=(const CAnalysisEngine&) = delete;
  ~CAnalysisEngine();

  // Fixes the working size the first time it is called and sizes the face image; 0 on
  // success, -1 when the size was already set or the face image could not be made.
  int32_t SetFrameSize(int32_t width, int32_t height) noexcept;

  // Allocates the working buffers once, chooses the half-size mode and configures the
  // motion estimator. True when the engine holds every buffer it analyses with, made now
  // or by an earlier call; false when no usable size is set or memory is short, which
  // leaves no buffer at all, so that a later call may try again.
  [[nodiscard]] bool Prepare() noexcept;
  bool Prepared() const noexcept;

  // Analyses the frame the intake has just written into the current grey buffer (and, in
  // its own pixel format, at the raw-frame pointer). Ignored while no segment is current,
  // once the current one is finished, or when the engine is not prepared.
  void AnalyzeFrame() noexcept;

  // Starts a new segment with clean shot state and makes it current.
  void BeginSegment(int64_t startTime, int64_t stopTime) noexcept;

  // Discards every segment and the shot and face state; frames are ignored until the next
  // segment is begun. Parameters, buffers and modes are kept.
  void Reset() noexcept;

  // Closes the shot in progress and completes the current segment. A segment without
  // frames, or one already finished, is left as it is.
  void Finish() noexcept;

  // Sends every segment's series and shot marks to the sink.
  void Export(AnalysisSink* sink, uint32_t cookie) noexcept;

  // Face searches run on the face stage's thread (the default), or inside AnalyzeFrame
  // when off; the records are the same either way.
  void SetFaceSearchThread(bool on) noexcept;

  // The records with every face search applied.
  ResultStore& Store() noexcept;
  AnalysisResult* CurrentSegment() noexcept;

  const AnalysisParams& Parameters() const noexcept;
  void SetParameters(const AnalysisParams& params) noexcept;

  // "YUY2" or "RG32" (see tarnwick/PixelFormat.h); set before Prepare.
  uint32_t PixelFormat() const noexcept;
  void SetPixelFormat(uint32_t fourcc) noexcept;

  // Rows of the raw frame are stored bottom-up.
  bool BottomUp() const noexcept;
  void SetBottomUp(bool bottomUp) noexcept;

  // The frame in its own pixel format at working size. Between frames it refers to the
  // engine's raw frame buffer; the intake may point it at its own memory while
  // AnalyzeFrame runs.
  const uint8_t* RawFrame() const noexcept;
  void SetRawFrame(const uint8_t* frame) noexcept;
  uint8_t* RawFrameBuffer() const noexcept;

  // Where the intake writes the next frame's luminance (working size).
  uint8_t* CurrentGrey() const noexcept;

  int32_t Width() const noexcept;
  int32_t Height() const noexcept;

  // The engine's parts, complete only where engine/AnalysisEngineImpl.h is included: in
  // the engine's own files and in its tests.
  struct Impl;
  Impl& Internals() noexcept { return *impl_; }

 private:
  explicit CAnalysisEngine(std::unique_ptr<Impl> impl) noexcept;

  std::unique_ptr<Impl> impl_;
};
