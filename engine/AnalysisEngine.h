// The analysis engine: it holds the parameters, the working pictures, the cut detector and
// the result store, and turns every delivered grey frame into a frame record of the
// current segment while grouping the frames into shots.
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
#include "engine/CutDetector.h"
#include "tarnwick/ResultModel.h"
#include "faces/FaceDetector.h"
#include "faces/FaceSearchThread.h"
#include "motion/MotionEstimator.h"

class AnalysisSink;

class CAnalysisEngine {
 public:
  CAnalysisEngine() noexcept;
  CAnalysisEngine(const CAnalysisEngine&) = delete;
  CAnalysisEngine& operator=(const CAnalysisEngine&) = delete;
  ~CAnalysisEngine();

  // Fixes the working size the first time it is called and sizes the face image; 0 on
  // success, -1 when the size was already set or the face image could not be made.
  int32_t SetFrameSize(int32_t width, int32_t height) noexcept;

  // Allocates the working buffers once, chooses the half-size mode and configures the
  // motion estimator. Does nothing when the buffers exist already or no usable size is set.
  void Prepare() noexcept;

  // Analyses the frame the intake has just written into the current grey buffer (and, in
  // its own pixel format, at the raw-frame pointer). Ignored while no segment is current,
  // once the current one is finished, or when the buffers are missing.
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

  // Pipeline steps, called by AnalyzeFrame and Finish.
  bool CutTest(const uint8_t* current, const uint8_t* previous) noexcept;
  void ShotStep(FrameRecord& r) noexcept;
  void CloseShot(ShotRecord s) noexcept;
  void MergeShortShots() noexcept;
  void ConfigureEstimator() noexcept;
  void EstimateMotion() noexcept;
  void ClassifyMotion(FrameRecord& r) noexcept;
  void RunFaceStage(FrameRecord& r, const uint8_t* rawFrame) noexcept;

  // The records with every face search applied.
  ResultStore& Store() noexcept {
    CompleteFaceSearch();
    return store_;
  }
  AnalysisResult* CurrentSegment() noexcept {
    CompleteFaceSearch();
    return segment_;
  }

  const AnalysisParams& Parameters() const noexcept { return params_; }
  void SetParameters(const AnalysisParams& params) noexcept { params_ = params; }

  // "YUY2" or "RG32" (see PixelFormat.h); set before Prepare.
  uint32_t PixelFormat() const noexcept { return pixelFormat_; }
  void SetPixelFormat(uint32_t fourcc) noexcept { pixelFormat_ = fourcc; }

  // Rows of the raw frame are stored bottom-up.
  bool BottomUp() const noexcept { return bottomUp_; }
  void SetBottomUp(bool bottomUp) noexcept { bottomUp_ = bottomUp; }

  // The frame in its own pixel format at working size. Between frames it refers to the
  // engine's raw frame buffer; the intake may point it at its own memory while
  // AnalyzeFrame runs.
  const uint8_t* RawFrame() const noexcept { return rawFrame_; }
  void SetRawFrame(const uint8_t* frame) noexcept { rawFrame_ = frame; }
  uint8_t* RawFrameBuffer() const noexcept { return rawFrameBuffer_.get(); }

  // Where the intake writes the next frame's luminance (working size).
  uint8_t* CurrentGrey() const noexcept { return currentGrey_; }

  int32_t Width() const noexcept { return store_.width; }
  int32_t Height() const noexcept { return store_.height; }

  // In half mode frames are measured and cut-tested at half size; otherwise the half size
  // is the working size.
  bool HalfMode() const noexcept { return halfMode_; }
  int32_t HalfWidth() const noexcept { return halfWidth_; }
  int32_t HalfHeight() const noexcept { return halfHeight_; }

  const CutDetector& Detector() const noexcept { return cutDetector_; }

  // Looks for faces on sampled frames; its face image has the working size.
  const FaceDetector& FaceDetection() noexcept {
    CompleteFaceSearch();
    return faceDetector_;
  }

  // The motion estimator and the vectors of the last estimated frame pair
  // (blockColumns x blockRows, row-major).
  const CMotionEstimator& Estimator() const noexcept { return estimator_; }
  const MotionVector* MotionVectors() const noexcept { return motionVectors_.get(); }
  // The working size is not a multiple of 16, so the estimator reads padded copies.
  bool PaddedMode() const noexcept { return paddedMode_; }

 private:
  void ReleaseBuffers() noexcept;
  void SwapBuffers() noexcept;
  void CopyToPadded(uint8_t* padded, const uint8_t* grey) const noexcept;
  void ClearShotState() noexcept;
  void CompleteFaceSearch() noexcept;
  void ApplyFaceSearch(int32_t found, FrameRecord* r, int32_t hold) noexcept;

  AnalysisParams params_;
  bool bottomUp_ = false;
  FaceDetector faceDetector_;
  // Declared after the detector, so that the thread stops before the detector goes.
  FaceSearchThread faceSearch_{faceDetector_};
  bool faceSearchThread_ = true;
  CutDetector cutDetector_;

  const uint8_t* rawFrame_ = nullptr;
  std::unique_ptr<uint8_t[]> rawFrameBuffer_;  // owned apart from rawFrame_, which may be lent out
  std::unique_ptr<uint8_t[]> greyA_;
  std::unique_ptr<uint8_t[]> greyB_;
  uint8_t* currentGrey_ = nullptr;
  uint8_t* previousGrey_ = nullptr;
  std::unique_ptr<uint8_t[]> halfA_;
  std::unique_ptr<uint8_t[]> halfB_;
  uint8_t* halfCurrent_ = nullptr;
  uint8_t* halfPrevious_ = nullptr;
  uint32_t pixelFormat_ = 0;
  int32_t halfWidth_ = 0;
  int32_t halfHeight_ = 0;
  bool halfMode_ = false;
  std::unique_ptr<MotionVector[]> motionVectors_;  // per macroblock, row-major
  CMotionEstimator estimator_;
  std::unique_ptr<uint8_t[]> paddedA_;
  std::unique_ptr<uint8_t[]> paddedB_;
  uint8_t* paddedCurrent_ = nullptr;
  uint8_t* paddedPrevious_ = nullptr;
  bool paddedMode_ = false;
  bool prepared_ = false;  // every buffer the analysis needs exists

  ResultStore store_;
  AnalysisResult* segment_ = nullptr;
  bool segmentFinished_ = false;

  int32_t mergeFloor_ = 0;
  int32_t shotStart_ = 0;
  bool inTransition_ = false;
  bool lastUnstable_ = false;
  bool flashContinues_ = false;

  int32_t faceHoldCount_ = 0;
  float lastFaceAreaRatio_ = 0.0f;

  // The search running on the face stage's thread: where its record lies (segment and
  // frame index, since records move when their lists grow) and the hold it sets on
  // success, taken from the parameters of its frame.
  struct PendingFaceSearch {
    int32_t segment = 0;
    int32_t frame = 0;
    int32_t hold = 0;
  };
  bool faceSearchPending_ = false;
  PendingFaceSearch pendingFace_;
};
