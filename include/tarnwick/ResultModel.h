// The analysis results as hosts read them in place: frame and shot records, segments
// and the store that holds them. The member order reproduces the host-visible layout
// of a 32-bit process exactly; the offsets are checked below when pointers are 4 bytes.
// This header depends on nothing but the C++ standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// A growable owning list: one unused byte, then the first element, one past the last
// element and one past the reserved storage. Elements lie back to back; destroying the
// list destroys them (through their virtual destructors where they have one). Nothing
// here throws: an append that cannot get storage returns null and changes nothing.
template <class T>
class RecordList {
  static_assert(std::is_nothrow_move_constructible_v<T>, "elements move without failing");

 public:
  RecordList() noexcept = default;
  RecordList(const RecordList& other) noexcept { CopyFrom(other); }
  RecordList(RecordList&& other) noexcept
      : first_(std::exchange(other.first_, nullptr)),
        last_(std::exchange(other.last_, nullptr)),
        storageEnd_(std::exchange(other.storageEnd_, nullptr)) {}
  RecordList& operator=(const RecordList& other) noexcept {
    if (this != &other) {
      Release();
      CopyFrom(other);
    }
    return *this;
  }
  RecordList& operator=(RecordList&& other) noexcept {
    if (this != &other) {
      Release();
      first_ = std::exchange(other.first_, nullptr);
      last_ = std::exchange(other.last_, nullptr);
      storageEnd_ = std::exchange(other.storageEnd_, nullptr);
    }
    return *this;
  }
  ~RecordList() { Release(); }

  int32_t size() const noexcept { return static_cast<int32_t>(last_ - first_); }
  bool empty() const noexcept { return first_ == last_; }
  T* begin() noexcept { return first_; }
  T* end() noexcept { return last_; }
  const T* begin() const noexcept { return first_; }
  const T* end() const noexcept { return last_; }
  T& operator[](int32_t i) noexcept { return first_[i]; }
  const T& operator[](int32_t i) const noexcept { return first_[i]; }
  T& back() noexcept { return last_[-1]; }

  // Appends a copy of value; returns the new element, or null when no storage could be
  // had. May move the storage, so pointers into the list stay valid only until then.
  T* Append(const T& value) noexcept {
    if (last_ == storageEnd_ && !Grow()) return nullptr;
    T* slot = ::new (static_cast<void*>(last_)) T(value);
    ++last_;
    return slot;
  }
  T* Append(T&& value) noexcept {
    if (last_ == storageEnd_ && !Grow()) return nullptr;
    T* slot = ::new (static_cast<void*>(last_)) T(std::move(value));
    ++last_;
    return slot;
  }

  // Makes room for count elements in all; false, changing nothing, when no storage could be
  // had.
  bool Reserve(int32_t count) noexcept {
    while (storageEnd_ - first_ < count) {
      if (!Grow()) return false;
    }
    return true;
  }

  // Removes the elements [from, to); later elements keep their order.
  void Erase(int32_t from, int32_t to) noexcept {
    if (from >= to) return;
    T* out = first_ + from;
    for (T* in = first_ + to; in != last_; ++in, ++out) *out = std::move(*in);
    for (T* p = out; p != last_; ++p) p->~T();
    last_ = out;
  }

  // Destroys every element; the storage is kept for reuse.
  void Clear() noexcept {
    for (T* p = first_; p != last_; ++p) p->~T();
    last_ = first_;
  }

 private:
  bool Grow() noexcept {
    const std::size_t count = static_cast<std::size_t>(last_ - first_);
    const std::size_t capacity = static_cast<std::size_t>(storageEnd_ - first_);
    const std::size_t wanted = capacity == 0 ? 4 : capacity * 2;
    if (wanted > static_cast<std::size_t>(INT32_MAX) / sizeof(T)) return false;
    T* storage = static_cast<T*>(::operator new(wanted * sizeof(T), std::nothrow));
    if (storage == nullptr) return false;
    for (std::size_t i = 0; i < count; ++i) {
      ::new (static_cast<void*>(storage + i)) T(std::move(first_[i]));
      first_[i].~T();
    }
    ::operator delete(first_);
    first_ = storage;
    last_ = storage + count;
    storageEnd_ = storage + wanted;
    return true;
  }

  void CopyFrom(const RecordList& other) noexcept {
    for (const T& value : other) {
      if (Append(value) == nullptr) break;
    }
  }

  void Release() noexcept {
    Clear();
    ::operator delete(first_);
    first_ = last_ = storageEnd_ = nullptr;
  }

  uint8_t unused_ = 0;
  T* first_ = nullptr;
  T* last_ = nullptr;
  T* storageEnd_ = nullptr;

  friend struct ResultLayout;
};

// NUL-terminated text in the system's ANSI code page: one unused byte, the characters
// (null until first assigned), the length without the terminator and the capacity. The
// byte before the first character is the buffer's share count, always 0 here.
class RecordText {
 public:
  RecordText() noexcept = default;
  RecordText(const RecordText& other) noexcept { Assign(other.c_str(), other.length()); }
  RecordText& operator=(const RecordText& other) noexcept {
    if (this != &other) Assign(other.c_str(), other.length());
    return *this;
  }
  ~RecordText() { ::operator delete(Buffer()); }

  // Null while the text was never assigned.
  const char* c_str() const noexcept { return chars_; }
  uint32_t length() const noexcept { return length_; }
  uint32_t capacity() const noexcept { return capacity_; }

  // Replaces the text; false (text unchanged) when no storage could be had.
  bool Assign(const char* text) noexcept {
    return Assign(text, text == nullptr ? 0u : static_cast<uint32_t>(std::strlen(text)));
  }
  bool Assign(const char* text, uint32_t length) noexcept {
    if (length > capacity_ || chars_ == nullptr) {
      char* buffer = static_cast<char*>(::operator new(std::size_t{length} + 2, std::nothrow));
      if (buffer == nullptr) return false;
      ::operator delete(Buffer());
      buffer[0] = 0;  // share count
      chars_ = buffer + 1;
      capacity_ = length;
    }
    if (length != 0) std::memmove(chars_, text, length);
    chars_[length] = '\0';
    length_ = length;
    return true;
  }

 private:
  void* Buffer() const noexcept { return chars_ == nullptr ? nullptr : chars_ - 1; }

  uint8_t unused_ = 0;
  char* chars_ = nullptr;
  uint32_t length_ = 0;
  uint32_t capacity_ = 0;

  friend struct ResultLayout;
};

// An 8 x 8 grid of cells in row-major order, embedded in every frame record; the system
// leaves the cells 0.
class ThumbnailGrid {
 public:
  ThumbnailGrid() noexcept = default;
  ThumbnailGrid(const ThumbnailGrid&) noexcept = default;
  ThumbnailGrid& operator=(const ThumbnailGrid&) noexcept = default;
  virtual ~ThumbnailGrid() = default;

  uint8_t cells[64] = {};
};

// One analysed frame, in frame order within its segment.
class FrameRecord {
 public:
  FrameRecord() noexcept = default;
  FrameRecord(const FrameRecord&) noexcept = default;
  FrameRecord& operator=(const FrameRecord&) noexcept = default;
  virtual ~FrameRecord() = default;

  uint8_t isCut = 0;
  uint8_t isUnstable = 0;
  uint8_t padding0[2] = {};
  int32_t meanLuma = 0;
  int32_t histogramConcentration = 0;
  int32_t motionSum = 0;
  int32_t motionSumRaw = 0;
  int32_t netMotion = 0;
  int32_t reserved0 = 0;
  float faceAreaRatio = 0.0f;
  float score = 0.0f;
  ThumbnailGrid thumbnail;
  int32_t motionClass = 0;
};

// Motion classes of a frame.
enum : int32_t { kMotionNone = 0, kMotionUniform = 1, kMotionScattered = 2 };

// One shot: frames firstFrame ... lastFrame of its segment.
class ShotRecord {
 public:
  ShotRecord() noexcept = default;
  ShotRecord(const ShotRecord&) noexcept = default;
  ShotRecord(ShotRecord&&) noexcept = default;
  ShotRecord& operator=(const ShotRecord&) noexcept = default;
  ShotRecord& operator=(ShotRecord&&) noexcept = default;
  virtual ~ShotRecord() = default;

  // Appends a flash or unstable position and keeps its count in step with the list.
  bool AddFlash(int32_t position) noexcept {
    if (flashes.Append(position) == nullptr) return false;
    flashCount = flashes.size();
    return true;
  }
  bool AddUnstable(int32_t position) noexcept {
    if (unstableFrames.Append(position) == nullptr) return false;
    unstableCount = unstableFrames.size();
    return true;
  }

  int32_t reserved0 = -1;
  int32_t firstFrame = -1;
  int32_t lastFrame = -1;
  int32_t frameCount = 0;
  uint8_t isTransition = 0;
  uint8_t padding0[3] = {};
  int32_t reserved1 = -1;
  int32_t flashCount = 0;
  int32_t unstableCount = 0;
  RecordList<int32_t> flashes;         // relative to firstFrame
  RecordList<int32_t> unstableFrames;  // relative to firstFrame, in frame order
};

// Plain six-word item; the system never creates one.
struct ReservedItem {
  int32_t values[6] = {};
};

// Never created by the system; it exists so that the lists holding it have their shape.
class ReservedSpan {
 public:
  ReservedSpan() noexcept = default;
  ReservedSpan(const ReservedSpan&) noexcept = default;
  ReservedSpan(ReservedSpan&&) noexcept = default;
  ReservedSpan& operator=(const ReservedSpan&) noexcept = default;
  ReservedSpan& operator=(ReservedSpan&&) noexcept = default;
  virtual ~ReservedSpan() = default;

  uint8_t unused[4] = {};
  int32_t values[4] = {};
  RecordList<ReservedItem> items;
};

// One analysed time range (a segment) with its frames and shots.
class AnalysisResult {
 public:
  AnalysisResult() noexcept = default;
  AnalysisResult(int64_t start, int64_t stop) noexcept : startTime(start), stopTime(stop) {}
  AnalysisResult(const AnalysisResult&) noexcept = default;
  AnalysisResult(AnalysisResult&&) noexcept = default;
  AnalysisResult& operator=(const AnalysisResult&) noexcept = default;
  AnalysisResult& operator=(AnalysisResult&&) noexcept = default;
  virtual ~AnalysisResult() = default;

  // Appends a frame or shot record and keeps the count in step with its list.
  FrameRecord* AddFrame(const FrameRecord& frame) noexcept {
    FrameRecord* added = frames.Append(frame);
    frameCount = frames.size();
    return added;
  }
  ShotRecord* AddShot(ShotRecord&& shot) noexcept {
    ShotRecord* added = shots.Append(std::move(shot));
    shotCount = shots.size();
    return added;
  }
  // Removes shots [from, to).
  void RemoveShots(int32_t from, int32_t to) noexcept {
    shots.Erase(from, to);
    shotCount = shots.size();
  }

  uint8_t unused0[4] = {};
  int64_t startTime = 0;
  int64_t stopTime = 0;
  int32_t shotCount = 0;
  int32_t frameCount = 0;
  RecordList<FrameRecord> frames;
  RecordList<ShotRecord> shots;
  RecordList<ReservedItem> reserved0;
  RecordList<ReservedItem> reserved1;
};

// Everything the analysis produced: the segments in the order they were begun, with the
// source's name, duration and frame rate and the working frame geometry.
class ResultStore {
 public:
  ResultStore() noexcept = default;
  ResultStore(const ResultStore&) = delete;
  ResultStore& operator=(const ResultStore&) = delete;
  virtual ~ResultStore() = default;

  // Destroys every segment and record; keeps the name, duration, rate and geometry.
  void Clear() noexcept;

  // Appends an empty segment with these times; null when no storage could be had.
  AnalysisResult* AddSegment(int64_t startTime, int64_t stopTime) noexcept;

  uint8_t unused0[4] = {};
  RecordText sourceName;
  RecordText reserved0;
  uint8_t unused1[16] = {};
  int32_t segmentCount = 0;
  RecordList<AnalysisResult> segments;
  RecordList<ReservedSpan> reservedSpans;
  RecordList<ReservedItem> reservedItems;
  uint8_t unused2[4] = {};
  double duration = 0.0;
  int32_t reserved1 = 0;
  float frameRate = 0.0f;
  int32_t reserved2 = 0;
  int32_t width = -1;
  int32_t height = -1;
  int32_t blockColumns = 0;
  int32_t blockRows = 0;
  RecordList<FrameRecord> reservedFrames;
  RecordList<ShotRecord> reservedShots;
  RecordList<int32_t> reservedWords;
  RecordList<ReservedItem> reservedItems2;
};

// The host-visible layout, checked wherever pointers are 4 bytes wide (the layout of a
// 32-bit process). On wider targets the same declarations hold with natural alignment.
struct ResultLayout {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
  static constexpr bool Check() {
#if UINTPTR_MAX == 0xFFFFFFFFu
      using L = RecordList<int32_t>;
      static_assert(sizeof(L) == 16);
      static_assert(offsetof(L, unused_) == 0 && offsetof(L, first_) == 4 &&
                    offsetof(L, last_) == 8 && offsetof(L, storageEnd_) == 12);
      static_assert(sizeof(RecordText) == 16);
      static_assert(offsetof(RecordText, unused_) == 0 && offsetof(RecordText, chars_) == 4 &&
                    offsetof(RecordText, length_) == 8 && offsetof(RecordText, capacity_) == 12);

      static_assert(sizeof(ThumbnailGrid) == 68 && offsetof(ThumbnailGrid, cells) == 4);

      static_assert(sizeof(FrameRecord) == 112);
      static_assert(offsetof(FrameRecord, isCut) == 4);
      static_assert(offsetof(FrameRecord, isUnstable) == 5);
      static_assert(offsetof(FrameRecord, meanLuma) == 8);
      static_assert(offsetof(FrameRecord, histogramConcentration) == 12);
      static_assert(offsetof(FrameRecord, motionSum) == 16);
      static_assert(offsetof(FrameRecord, motionSumRaw) == 20);
      static_assert(offsetof(FrameRecord, netMotion) == 24);
      static_assert(offsetof(FrameRecord, reserved0) == 28);
      static_assert(offsetof(FrameRecord, faceAreaRatio) == 32);
      static_assert(offsetof(FrameRecord, score) == 36);
      static_assert(offsetof(FrameRecord, thumbnail) == 40);
      static_assert(offsetof(FrameRecord, motionClass) == 108);

      static_assert(sizeof(ShotRecord) == 68);
      static_assert(offsetof(ShotRecord, reserved0) == 4);
      static_assert(offsetof(ShotRecord, firstFrame) == 8);
      static_assert(offsetof(ShotRecord, lastFrame) == 12);
      static_assert(offsetof(ShotRecord, frameCount) == 16);
      static_assert(offsetof(ShotRecord, isTransition) == 20);
      static_assert(offsetof(ShotRecord, reserved1) == 24);
      static_assert(offsetof(ShotRecord, flashCount) == 28);
      static_assert(offsetof(ShotRecord, unstableCount) == 32);
      static_assert(offsetof(ShotRecord, flashes) == 36);
      static_assert(offsetof(ShotRecord, unstableFrames) == 52);

      static_assert(sizeof(ReservedItem) == 24);
      static_assert(sizeof(ReservedSpan) == 40);
      static_assert(offsetof(ReservedSpan, values) == 8 && offsetof(ReservedSpan, items) == 24);

      static_assert(sizeof(AnalysisResult) == 96);
      static_assert(offsetof(AnalysisResult, startTime) == 8);
      static_assert(offsetof(AnalysisResult, stopTime) == 16);
      static_assert(offsetof(AnalysisResult, shotCount) == 24);
      static_assert(offsetof(AnalysisResult, frameCount) == 28);
      static_assert(offsetof(AnalysisResult, frames) == 32);
      static_assert(offsetof(AnalysisResult, shots) == 48);
      static_assert(offsetof(AnalysisResult, reserved0) == 64);
      static_assert(offsetof(AnalysisResult, reserved1) == 80);

      // 212 where 8-byte members align to 4 inside classes (Linux i386); Win32 aligns them
      // to 8 and rounds the same members up to 216. The offsets are the same on both.
#ifdef _WIN32
      static_assert(sizeof(ResultStore) == 216);
#else
      static_assert(sizeof(ResultStore) == 212);
#endif
      static_assert(offsetof(ResultStore, sourceName) == 8);
      static_assert(offsetof(ResultStore, reserved0) == 24);
      static_assert(offsetof(ResultStore, segmentCount) == 56);
      static_assert(offsetof(ResultStore, segments) == 60);
      static_assert(offsetof(ResultStore, reservedSpans) == 76);
      static_assert(offsetof(ResultStore, reservedItems) == 92);
      static_assert(offsetof(ResultStore, duration) == 112);
      static_assert(offsetof(ResultStore, reserved1) == 120);
      static_assert(offsetof(ResultStore, frameRate) == 124);
      static_assert(offsetof(ResultStore, reserved2) == 128);
      static_assert(offsetof(ResultStore, width) == 132);
      static_assert(offsetof(ResultStore, height) == 136);
      static_assert(offsetof(ResultStore, blockColumns) == 140);
      static_assert(offsetof(ResultStore, blockRows) == 144);
      static_assert(offsetof(ResultStore, reservedFrames) == 148);
      static_assert(offsetof(ResultStore, reservedShots) == 164);
      static_assert(offsetof(ResultStore, reservedWords) == 180);
      static_assert(offsetof(ResultStore, reservedItems2) == 196);
#endif
    return true;
  }
#pragma GCC diagnostic pop
};
static_assert(ResultLayout::Check());
