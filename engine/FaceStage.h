// The face measure of sampled frames. Of every faceInterval frames of a segment one is a
// face frame (those whose index leaves a remainder of 1); a face frame either holds the
// last success, for faceHold face frames after it, or has its picture searched for faces
// and records the share of the picture they cover.
//
// The search runs on the stage's own thread while the following frames are analysed: the
// streaming thread only keeps a copy of the raw frame, and the thread writes it into the
// face image and searches. Its result reaches the frame's record, which lies in the store,
// when Complete runs; everything that reads records or depends on the hold calls it first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "faces/FaceDetector.h"
#include "faces/FaceSearchThread.h"
#include "tarnwick/AnalysisParams.h"
#include "tarnwick/ResultModel.h"

// A frame in its own pixel format at the working size.
struct FaceFrame {
  const uint8_t* pixels = nullptr;
  uint32_t fourcc = 0;    // "YUY2" or "RG32"; the face image ignores any other
  bool bottomUp = false;  // RGB32 rows are stored last row first
};

class FaceStage {
 public:
  // The records searched for lie in store.
  explicit FaceStage(ResultStore& store) noexcept : store_(store) {}
  FaceStage(const FaceStage&) = delete;
  FaceStage& operator=(const FaceStage&) = delete;

  // Makes the face image for the working size: 0, or -1 when it cannot be made.
  int32_t CreateImage(int32_t width, int32_t height) noexcept;

  // Makes the face search's working memory and takes room for the copy of a face frame in
  // the given pixel format at the face image's size. False, holding no copy, when memory is
  // short.
  [[nodiscard]] bool Prepare(uint32_t fourcc) noexcept;
  void Release() noexcept;

  // At every analysed frame: r is the record the segment's next frame is about to get.
  // On a face frame it holds the last success in r or searches the frame.
  void Sample(FrameRecord& r, const AnalysisResult& segment, const FaceFrame& frame,
              const AnalysisParams& params) noexcept;

  // Applies a search still running on the thread to its record and to the hold.
  void Complete() noexcept;

  // Ends a hold in progress and forgets the last success.
  void ClearHold() noexcept;

  // Searches run on the stage's thread (the default) or inside Sample.
  void SetSearchThread(bool on) noexcept;

  // The detector and its faces of the last search, once that search is applied.
  const FaceDetector& Detector() noexcept {
    Complete();
    return detector_;
  }

 private:
  bool KeepFrame(const FaceFrame& frame) noexcept;
  void WriteFaceImage(const FaceFrame& frame) noexcept;
  static void WriteKeptFrame(void* stage) noexcept;
  void Apply(int32_t found, FrameRecord* r, int32_t hold) noexcept;

  ResultStore& store_;
  FaceDetector detector_;
  // The face frame as it arrived, for the thread to write into the face image: the raw
  // frame itself is gone once its AnalyzeFrame returns.
  std::unique_ptr<uint8_t[]> keptFrame_;
  std::size_t keptCapacity_ = 0;
  FaceFrame kept_;  // pixels null when there is nothing to write
  // Declared after what it works on, so that the thread stops first.
  FaceSearchThread thread_{detector_};
  bool searchThread_ = true;

  int32_t holdCount_ = 0;  // face frames that still take lastRatio_
  float lastRatio_ = 0.0f;

  // The search running on the thread: where its record lies (segment and frame index,
  // since records move when their lists grow) and the hold it sets on success, taken from
  // the parameters of its frame.
  struct PendingSearch {
    int32_t segment = 0;
    int32_t frame = 0;
    int32_t hold = 0;
  };
  bool searchPending_ = false;
  PendingSearch pending_;
};
