// Two picture buffers of one size, the current frame and the one before, whose roles swap
// after every frame so that the previous frame is never copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

class FramePair {
 public:
  // Two zero-filled buffers of bytes each, current first. False, holding none, when they
  // cannot be had.
  bool Allocate(std::size_t bytes) noexcept {
    a_.reset(new (std::nothrow) uint8_t[bytes]());
    b_.reset(new (std::nothrow) uint8_t[bytes]());
    if (!a_ || !b_) {
      Release();
      return false;
    }
    current_ = a_.get();
    previous_ = b_.get();
    return true;
  }

  void Release() noexcept {
    current_ = previous_ = nullptr;
    a_.reset();
    b_.reset();
  }

  uint8_t* Current() const noexcept { return current_; }
  uint8_t* Previous() const noexcept { return previous_; }
  void Swap() noexcept { std::swap(current_, previous_); }

 private:
  std::unique_ptr<uint8_t[]> a_;
  std::unique_ptr<uint8_t[]> b_;
  uint8_t* current_ = nullptr;
  uint8_t* previous_ = nullptr;
};
