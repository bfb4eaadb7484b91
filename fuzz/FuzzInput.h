// Reads typed values from a fuzz input, front to back. Reads past the end give zeros, so
// every input, however short, drives a target to a defined end.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, std::size_t size) noexcept : data_(data), size_(size) {}

  bool Empty() const noexcept { return position_ >= size_; }
  std::size_t Remaining() const noexcept { return size_ - position_; }

  // The next sizeof(T) bytes as a T (little-endian), zero-filled past the end.
  template <class T>
  T Take() noexcept {
    static_assert(std::is_trivially_copyable_v<T>);
    T value{};
    const std::size_t count = std::min(sizeof(T), Remaining());
    if (count != 0) std::memcpy(&value, data_ + position_, count);
    position_ += count;
    return value;
  }

  bool TakeBool() noexcept { return (Take<uint8_t>() & 1) != 0; }

  // Up to count bytes, fewer at the end of the input.
  std::span<const uint8_t> TakeBytes(std::size_t count) noexcept {
    count = std::min(count, Remaining());
    const std::span<const uint8_t> bytes(data_ + position_, count);
    position_ += count;
    return bytes;
  }

  // Everything not yet read.
  std::span<const uint8_t> TakeRest() noexcept { return TakeBytes(Remaining()); }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};
