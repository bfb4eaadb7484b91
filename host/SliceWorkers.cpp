/*
 * Shares one job between the calling thread and a fixed set of waiting threads. Run publishes the
 * job under the lock, wakes the threads, does slice 0 itself and waits until pending_ falls to 0.
 * The job is held by pointer, which that wait keeps valid for the workers.
 */
#include "host/SliceWorkers.h"

#include <system_error>

SliceWorkers::SliceWorkers(int count) {
  for (int slice = 1; slice < count; ++slice) {
    try {
      threads_.emplace_back(&SliceWorkers::Work, this, slice);
    } catch (const std::system_error&) {
      break;  // the slices already started share the work
    }
  }
}

SliceWorkers::~SliceWorkers() {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    closing_ = true;
  }
  started_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void SliceWorkers::Run(const std::function<void(int)>& job) {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    job_ = &job;
    pending_ = static_cast<int>(threads_.size());
    // The new number marks a new job, so a worker that was not yet waiting at the notification
    // still finds it.
    ++generation_;
  }
  started_.notify_all();
  job(0);
  std::unique_lock<std::mutex> hold(lock_);
  finished_.wait(hold, [&] { return pending_ == 0; });
  job_ = nullptr;
}

void SliceWorkers::Work(int slice) {
  unsigned long seen = 0;
  for (;;) {
    const std::function<void(int)>* job = nullptr;
    {
      std::unique_lock<std::mutex> hold(lock_);
      // Comparing with seen keeps a worker from running the same job twice.
      started_.wait(hold, [&] { return closing_ || generation_ != seen; });
      if (closing_) return;
      seen = generation_;
      job = job_;
    }
    (*job)(slice);
    {
      const std::lock_guard<std::mutex> hold(lock_);
      if (--pending_ == 0) finished_.notify_one();
    }
  }
}
