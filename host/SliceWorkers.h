// A few threads that run the slices of one job at a time: the caller runs slice 0 and
// waits for the others. Idle threads sleep; nothing spins.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class SliceWorkers {
 public:
  // count slices per job; count - 1 threads. Fewer slices when threads cannot be had.
  explicit SliceWorkers(int count);
  ~SliceWorkers();
  SliceWorkers(const SliceWorkers&) = delete;
  SliceWorkers& operator=(const SliceWorkers&) = delete;

  int Count() const { return static_cast<int>(threads_.size()) + 1; }

  // Runs job(0) ... job(Count() - 1), each once, and returns when all are done.
  void Run(const std::function<void(int)>& job);

 private:
  void Work(int slice);

  std::mutex lock_;
  std::condition_variable started_;
  std::condition_variable finished_;
  const std::function<void(int)>* job_ = nullptr;
  unsigned long generation_ = 0;
  int pending_ = 0;
  bool closing_ = false;
  std::vector<std::thread> threads_;
};
