#include "faces/FrontalFaceCascade.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

// The frontal-face cascade, built into the library so that nothing is read from disk.
extern const unsigned char kFrontalFaceCascade[];
extern const std::size_t kFrontalFaceCascadeSize;

namespace {

struct Reading {
  enum State { kNotStarted, kReading, kRead };

  std::mutex mutex;
  std::condition_variable read;
  State state = kNotStarted;
  std::thread thread;
  HaarCascade cascade;
  bool readable = false;

  // Normally the first search has joined the thread long before.
  ~Reading() {
    if (thread.joinable()) thread.join();
  }

  void Read() noexcept {
    HaarCascade parsed;
    const bool ok = ReadHaarCascade(FrontalFaceCascadeText(), parsed);
    const std::lock_guard lock(mutex);
    cascade = std::move(parsed);
    readable = ok;
    state = kRead;
    read.notify_all();
  }
};

Reading& TheReading() {
  static Reading reading;
  return reading;
}

}  // namespace

std::string_view FrontalFaceCascadeText() noexcept {
  return {reinterpret_cast<const char*>(kFrontalFaceCascade), kFrontalFaceCascadeSize};
}

void StartReadingFrontalFaceCascade() noexcept {
  Reading& r = TheReading();
  const std::lock_guard lock(r.mutex);
  if (r.state != Reading::kNotStarted) return;
  try {
    r.thread = std::thread(&Reading::Read, &r);
    r.state = Reading::kReading;
  } catch (...) {
    // No thread to be had: the first one to need the cascade reads it.
  }
}

const HaarCascade* FrontalFaceCascade() noexcept {
  Reading& r = TheReading();
  std::unique_lock lock(r.mutex);
  if (r.state == Reading::kNotStarted) {
    r.state = Reading::kReading;
    lock.unlock();
    r.Read();
    lock.lock();
  }
  r.read.wait(lock, [&r] { return r.state == Reading::kRead; });
  // The thread has nothing left to do but return.
  if (r.thread.joinable()) r.thread.join();
  return r.readable ? &r.cascade : nullptr;
}
