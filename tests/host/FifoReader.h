// Reads a FIFO while something else writes it, and never waits for a writer that does not
// come: the FIFO is opened at once (without waiting), and reading ends when Finish is
// called and every writer has gone.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

class FifoReader {
 public:
  explicit FifoReader(const std::string& path)
      : fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)), thread_([this] { Loop(); }) {}
  ~FifoReader() {
    if (thread_.joinable()) Finish();
  }

  // Call once the writer is done: what it wrote.
  std::string Finish() {
    done_ = true;
    thread_.join();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    return data_;
  }

 private:
  void Loop() {
    char buffer[65536];
    while (fd_ >= 0) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n > 0) {
        data_.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 && done_) {
        return;  // no writer, and none to come
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  }

  int fd_;
  std::atomic<bool> done_{false};
  std::string data_;
  std::thread thread_;
};
