// Runs a face detector's searches on a thread of its own, one at a time, so that the
// caller goes on with other work while the cascade searches. From Start until Wait returns
// the detector belongs to the thread: the caller touches neither it nor its face image.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "faces/FaceDetector.h"

// Work the thread does before a search, such as writing the picture into the face image.
using FaceSearchPreparation = void (*)(void* context) noexcept;

class FaceSearchThread {
 public:
  explicit FaceSearchThread(FaceDetector& detector) noexcept : detector_(detector) {}
  FaceSearchThread(const FaceSearchThread&) = delete;
  FaceSearchThread& operator=(const FaceSearchThread&) = delete;
  // Waits for a search in progress and stops the thread.
  ~FaceSearchThread();

  // Starts a search of the detector's face image, making the thread on first use; the
  // thread first calls prepare(context) when prepare is given. False when the thread
  // cannot be made; nothing runs then, and the caller searches itself. A search started
  // earlier must have been waited for.
  bool Start(FaceSearchPreparation prepare = nullptr, void* context = nullptr) noexcept;

  // Waits for the search started last and returns what its Detect returned.
  int32_t Wait() noexcept;

 private:
  void Run() noexcept;

  FaceDetector& detector_;
  std::mutex mutex_;
  std::condition_variable changed_;  // a search was asked for, has ended, or the thread is to stop
  bool searching_ = false;           // asked for and not yet ended
  bool stopping_ = false;
  FaceSearchPreparation prepare_ = nullptr;
  void* context_ = nullptr;
  int32_t found_ = 0;
  std::thread thread_;
};
