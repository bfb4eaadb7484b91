/*
 * One mutex guards the request, its result and the stop flag. Start raises searching_, Run
 * searches with the mutex released and then lowers it, and Wait sleeps until it is down.
 */
#include "faces/FaceSearchThread.h"

FaceSearchThread::~FaceSearchThread() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool FaceSearchThread::Start(FaceSearchPreparation prepare, void* context) noexcept {
  if (!thread_.joinable()) {
    try {
      // The new thread may run before the request below is stored; it then sleeps, as searching_
      // is still false.
      thread_ = std::thread(&FaceSearchThread::Run, this);
    } catch (...) {
      return false;
    }
  }
  {
    const std::lock_guard lock(mutex_);
    prepare_ = prepare;
    context_ = context;
    searching_ = true;
  }
  changed_.notify_all();
  return true;
}

int32_t FaceSearchThread::Wait() noexcept {
  std::unique_lock lock(mutex_);
  // With no search pending this returns at once with the last result, 0 before the first.
  changed_.wait(lock, [this] { return !searching_; });
  return found_;
}

void FaceSearchThread::Run() noexcept {
  std::unique_lock lock(mutex_);
  for (;;) {
    // A search asked for runs before the thread stops, so that no Wait is left hanging.
    changed_.wait(lock, [this] { return searching_ || stopping_; });
    if (!searching_) return;
    const FaceSearchPreparation prepare = prepare_;
    void* const context = context_;
    lock.unlock();
    if (prepare != nullptr) prepare(context);
    const int32_t found = detector_.Detect();
    lock.lock();
    found_ = found;
    searching_ = false;
    changed_.notify_all();
  }
}
