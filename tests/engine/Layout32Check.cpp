// The host-visible layout as a 32-bit process sees it: records are appended through the
// ordinary operations and their bytes read back at the offsets hosts use. Built for 32-bit
// targets only (the Windows build, preset layout-32); needs nothing but the standard library.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tarnwick/AnalysisParams.h"
#include "tarnwick/ResultModel.h"

namespace {

// Counted rather than acted on at once, so that one run reports each wrong offset; main turns it
// into the exit code.
int failures = 0;

// Copies the bytes out instead of casting the address, so the read depends on neither the
// alignment of the offset nor the type the object there really has.
template <class T>
T At(const void* base, std::size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const uint8_t*>(base) + offset, sizeof value);
  return value;
}

// The object a 4-byte pointer field at base + offset points to.
const uint8_t* PointerAt(const void* base, std::size_t offset) {
  // Widened through uintptr_t because the field is read as a plain 32-bit number; the result is an
  // address only where pointers have 4 bytes.
  return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(At<uint32_t>(base, offset)));
}

// Compares exactly, floats included: the expected floats are the very literals that were stored,
// so no tolerance is needed. Both values must have the same type T.
template <class T>
void Expect(const char* what, std::size_t offset, T actual, T expected) {
  if (actual == expected) return;
  ++failures;
  std::printf("FAIL %s at offset %zu\n", what, offset);
}

// The type fixes how many bytes are read as well as how they are compared. The message carries the
// name of the base variable, such as shot or second.
#define EXPECT_AT(type, base, offset, expected) \
  Expect(#base, offset, At<type>(base, offset), static_cast<type>(expected))

// A list field at offset: the element count at the element size, and its first element.
const uint8_t* ListAt(const void* base, std::size_t offset, std::size_t elementSize, int32_t count) {
  // A list takes 16 bytes: a byte that must be 0, then at 4, 8 and 12 the pointers to the first
  // element, past the last one and past the storage.
  EXPECT_AT(uint8_t, base, offset, 0);
  const uint8_t* first = PointerAt(base, offset + 4);
  const uint8_t* end = PointerAt(base, offset + 8);
  const uint8_t* storageEnd = PointerAt(base, offset + 12);
  // The length is derived from the pointers, so it also tests the element size: five frames of 112
  // bytes must span 560. An empty list has both pointers equal and gives 0.
  Expect("list length", offset, static_cast<int32_t>((end - first) / static_cast<std::ptrdiff_t>(elementSize)), count);
  Expect("list storage", offset, storageEnd >= end, true);
  return first;
}

// Reads a default-constructed object, so this pins the default values together with their places.
// The single bytes at 0 and 32 are each followed by three bytes of padding.
void CheckParams() {
  const AnalysisParams params;
  const void* p = &params;
  EXPECT_AT(uint8_t, p, 0, 0);
  EXPECT_AT(int32_t, p, 4, 2);
  EXPECT_AT(int32_t, p, 8, 10);
  EXPECT_AT(int32_t, p, 12, 1);
  EXPECT_AT(float, p, 16, 1.4f);
  EXPECT_AT(int32_t, p, 20, 30);
  EXPECT_AT(int32_t, p, 24, 15);
  EXPECT_AT(int32_t, p, 28, 2);
  EXPECT_AT(uint8_t, p, 32, 0);
  EXPECT_AT(int32_t, p, 36, 2);
  EXPECT_AT(int32_t, p, 40, 30);
  EXPECT_AT(int32_t, p, 44, 30);
}

// Expects the values CheckStore put in its one frame; the 0 at offset 28 belongs to a field that
// is not assigned there.
void CheckFrame(const uint8_t* frame) {
  Expect("frame dispatch pointer", 0, At<uint32_t>(frame, 0) != 0, true);
  EXPECT_AT(uint8_t, frame, 4, 1);
  EXPECT_AT(uint8_t, frame, 5, 1);
  EXPECT_AT(int32_t, frame, 8, 101);
  EXPECT_AT(int32_t, frame, 12, 102);
  EXPECT_AT(int32_t, frame, 16, 103);
  EXPECT_AT(int32_t, frame, 20, 104);
  EXPECT_AT(int32_t, frame, 24, 105);
  EXPECT_AT(int32_t, frame, 28, 0);
  EXPECT_AT(float, frame, 32, 0.25f);
  EXPECT_AT(float, frame, 36, 1.5f);
  // The thumbnail is an object with a dispatch pointer of its own, so its 64 cells start at 44 and
  // end at 107, leaving motionClass at 108.
  Expect("thumbnail dispatch pointer", 40, At<uint32_t>(frame, 40) != 0, true);
  EXPECT_AT(uint8_t, frame, 44, 7);
  EXPECT_AT(uint8_t, frame, 107, 9);
  EXPECT_AT(int32_t, frame, 108, 2);
}

// The two -1 fields, at 4 and 24, are not assigned in CheckStore. The counts at 28 and 32 must
// agree with the lengths of the two lists behind them.
void CheckShot(const uint8_t* shot) {
  Expect("shot dispatch pointer", 0, At<uint32_t>(shot, 0) != 0, true);
  EXPECT_AT(int32_t, shot, 4, -1);
  EXPECT_AT(int32_t, shot, 8, 0);
  EXPECT_AT(int32_t, shot, 12, 1);
  EXPECT_AT(int32_t, shot, 16, 2);
  EXPECT_AT(uint8_t, shot, 20, 1);
  EXPECT_AT(int32_t, shot, 24, -1);
  EXPECT_AT(int32_t, shot, 28, 2);
  EXPECT_AT(int32_t, shot, 32, 1);
  // The flashes were added as 1 and then 0, and must come back in that order, not sorted.
  const uint8_t* flashes = ListAt(shot, 36, 4, 2);
  EXPECT_AT(int32_t, flashes, 0, 1);
  EXPECT_AT(int32_t, flashes, 4, 0);
  const uint8_t* unstable = ListAt(shot, 52, 4, 1);
  EXPECT_AT(int32_t, unstable, 0, 1);
}

// Fills a store with values that mostly differ from each other, so that a field read at a
// neighbour's offset shows up.
void CheckStore() {
  ResultStore store;
  store.sourceName.Assign("clip.avi");
  store.duration = 12.5;
  store.frameRate = 25.0f;
  store.width = 352;
  store.height = 288;
  store.blockColumns = 22;
  store.blockRows = 18;

  // Only there to push the next segment one element in, which lets the 96-byte stride be checked.
  store.AddSegment(1, 2);
  // The halves of each 64-bit time differ and are not zero, so a truncated or swapped half cannot
  // pass.
  AnalysisResult* segment = store.AddSegment(0x0000000100000002LL, 0x0000000300000004LL);
  FrameRecord frame;
  frame.isCut = 1;
  frame.isUnstable = 1;
  frame.meanLuma = 101;
  frame.histogramConcentration = 102;
  frame.motionSum = 103;
  frame.motionSumRaw = 104;
  frame.netMotion = 105;
  frame.faceAreaRatio = 0.25f;
  frame.score = 1.5f;
  frame.thumbnail.cells[0] = 7;
  // First and last cell are marked to pin both ends of the array.
  frame.thumbnail.cells[63] = 9;
  frame.motionClass = 2;
  for (int i = 0; i < 5; ++i) segment->AddFrame(frame);  // grows the list more than once
  ShotRecord shot;
  shot.firstFrame = 0;
  shot.lastFrame = 1;
  shot.frameCount = 2;
  shot.isTransition = 1;
  shot.AddFlash(1);
  shot.AddFlash(0);
  shot.AddUnstable(1);
  // The shot is given up here, lists and all, and is not used again.
  segment->AddShot(static_cast<ShotRecord&&>(shot));

  const void* s = &store;
  Expect("store dispatch pointer", 0, At<uint32_t>(s, 0) != 0, true);
  EXPECT_AT(uint8_t, s, 8, 0);
  const uint8_t* chars = PointerAt(s, 12);
  Expect("source name", 12, std::strcmp(reinterpret_cast<const char*>(chars), "clip.avi"), 0);
  // The byte just before the characters is part of the layout too; it is 0 for a text with a
  // single owner.
  Expect("share count", 12, chars[-1], uint8_t{0});
  EXPECT_AT(uint32_t, s, 16, 8);
  Expect("source capacity", 20, At<uint32_t>(s, 20) >= 8, true);
  EXPECT_AT(uint32_t, s, 28, 0);  // the reserved text was never assigned
  EXPECT_AT(int32_t, s, 56, 2);
  const uint8_t* segments = ListAt(s, 60, 96, 2);
  ListAt(s, 76, 40, 0);
  ListAt(s, 92, 24, 0);
  EXPECT_AT(double, s, 112, 12.5);
  EXPECT_AT(int32_t, s, 120, 0);
  EXPECT_AT(float, s, 124, 25.0f);
  EXPECT_AT(int32_t, s, 128, 0);
  EXPECT_AT(int32_t, s, 132, 352);
  EXPECT_AT(int32_t, s, 136, 288);
  EXPECT_AT(int32_t, s, 140, 22);
  EXPECT_AT(int32_t, s, 144, 18);
  ListAt(s, 148, 112, 0);
  ListAt(s, 164, 68, 0);
  ListAt(s, 180, 4, 0);
  ListAt(s, 196, 24, 0);

  // The 64-bit times start at 8, not 4, because of their alignment.
  const uint8_t* second = segments + 96;
  Expect("segment dispatch pointer", 0, At<uint32_t>(second, 0) != 0, true);
  EXPECT_AT(int64_t, second, 8, 0x0000000100000002LL);
  EXPECT_AT(int64_t, second, 16, 0x0000000300000004LL);
  EXPECT_AT(int32_t, second, 24, 1);
  EXPECT_AT(int32_t, second, 28, 5);
  const uint8_t* frames = ListAt(second, 32, 112, 5);
  // Checks each copy, including those the list had to carry over when it grew.
  for (int i = 0; i < 5; ++i) CheckFrame(frames + 112 * i);
  CheckShot(ListAt(second, 48, 68, 1));
  ListAt(second, 64, 24, 0);
  ListAt(second, 80, 24, 0);

  // Clearing must bring the count and the list back to zero together, as the two are separate
  // fields.
  store.Clear();
  EXPECT_AT(int32_t, s, 56, 0);
  ListAt(s, 60, 96, 0);
}

}  // namespace

int main() {
  // Has to come first: with wider pointers the 4-byte reads in PointerAt would yield broken
  // addresses, which the checks then follow.
  if (sizeof(void*) != 4) {
    std::printf("FAIL: not a 32-bit build\n");
    return 1;
  }
  CheckParams();
  CheckStore();
  if (failures != 0) return 1;
  std::printf("32-bit layout: ResultStore %zu bytes, every offset checked\n", sizeof(ResultStore));
  return 0;
}
