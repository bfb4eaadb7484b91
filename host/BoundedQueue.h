// A queue between the threads of a pipeline stage, with room for a fixed number of items.
// Items are numbered from 0 in the order they leave; producers may finish theirs out of
// order (each Put names its number), consumers take them strictly in order. A producer
// waits while its item is more than the room ahead of the next one to leave, a consumer
// until the next item is there.
//
// End(count) says there are count items in all: consumers that reach it get nothing more.
// Close() stops every waiting thread for good and drops the items held (their destructors
// give back what they own, so they must not call back into the queue); Restart() opens it
// again, empty, for a new run.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

template <typename T>
class BoundedQueue {
 public:
  // room: items held at once, at least one.
  explicit BoundedQueue(std::size_t room) : slots_(room > 0 ? room : 1) {}
  BoundedQueue(const BoundedQueue&) = delete;
  BoundedQueue& operator=(const BoundedQueue&) = delete;

  // Waits until item number fits, then holds it. False, the item dropped, when the queue
  // closes or number is past the end.
  bool Put(int64_t number, T item) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return closed_ || number >= end_ || Fits(number); });
    if (closed_ || number >= end_) return false;
    slots_[Slot(number)] = std::move(item);
    changed_.notify_all();
    return true;
  }

  // Waits for the next item in order and gives it with its number. Nothing once the queue
  // is closed or every item before the end was taken.
  std::optional<std::pair<int64_t, T>> Take() {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return closed_ || next_ >= end_ || slots_[Slot(next_)].has_value(); });
    if (closed_ || next_ >= end_) return std::nullopt;
    std::optional<T>& slot = slots_[Slot(next_)];
    std::optional<std::pair<int64_t, T>> taken(std::in_place, next_, std::move(*slot));
    slot.reset();
    ++next_;
    changed_.notify_all();
    return taken;
  }

  // There are count items in all; a later, smaller count wins.
  void End(int64_t count) {
    const std::lock_guard<std::mutex> hold(lock_);
    if (count < end_) end_ = count;
    changed_.notify_all();
  }

  void Close() {
    const std::lock_guard<std::mutex> hold(lock_);
    closed_ = true;
    for (std::optional<T>& slot : slots_) slot.reset();
    changed_.notify_all();
  }

  // Only while no thread uses the queue.
  void Restart() {
    const std::lock_guard<std::mutex> hold(lock_);
    for (std::optional<T>& slot : slots_) slot.reset();
    next_ = 0;
    end_ = INT64_MAX;
    closed_ = false;
  }

 private:
  bool Fits(int64_t number) const {
    return number < next_ + static_cast<int64_t>(slots_.size());
  }
  std::size_t Slot(int64_t number) const {
    return static_cast<std::size_t>(number) % slots_.size();
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::optional<T>> slots_;  // item number n in slot n % room
  int64_t next_ = 0;                     // the next item to leave
  int64_t end_ = INT64_MAX;
  bool closed_ = false;
};
