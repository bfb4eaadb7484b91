// The analysis engine driven by arbitrary input: a working size and pixel format, then any
// sequence of what the frame intake and the host do to it (segments, frames of any content,
// parameter blocks, finishing, exporting, resetting). Whenever a segment is finished its
// shots must cover its frames in order, and every count must match its list.
//
// Input: format selector, width and height (int16 each, folded into -640..640), row order;
// then operations, each an opcode byte and its operands.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "engine/AnalysisEngine.h"
#include "engine/AnalysisSink.h"
#include "engine/PixelFormat.h"
#include "fuzz/FuzzInput.h"

#define FUZZ_CHECK(condition)                                              \
  do {                                                                     \
    if (!(condition)) {                                                    \
      std::fprintf(stderr, "%s:%d: %s does not hold\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                        \
    }                                                                      \
  } while (false)

namespace {

// Reads every entry it is sent, so that a series shorter than its count is caught.
class ReadingSink final : public AnalysisSink {
 public:
  int32_t QueryInterface(const InterfaceId&, void** object) override {
    *object = nullptr;
    return static_cast<int32_t>(0x80004002);
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  int32_t Reserved3() override { return 0; }
  int32_t Reserved4() override { return 0; }
  int32_t Reserved5() override { return 0; }
  int32_t Reserved6() override { return 0; }
  int32_t Reserved7() override { return 0; }
  int32_t Reserved8() override { return 0; }
  int32_t Reserved9() override { return 0; }
  int32_t Reserved10() override { return 0; }
  int32_t Reserved11() override { return 0; }
  int32_t Reserved12() override { return 0; }
  int32_t Reserved13() override { return 0; }
  int32_t PutMark(uint32_t, int32_t, int64_t time, int32_t value) override {
    checksum_ = checksum_ + static_cast<uint64_t>(time) + static_cast<uint32_t>(value);
    return 0;
  }
  int32_t PutSeries(uint32_t, int32_t, int32_t count, const SeriesEntry* entries) override {
    FUZZ_CHECK(count >= 0);
    FUZZ_CHECK(count == 0 || entries != nullptr);
    for (int32_t i = 0; i < count; ++i) {
      checksum_ = checksum_ + static_cast<uint64_t>(entries[i].time) + static_cast<uint32_t>(entries[i].value);
    }
    return 0;
  }

 private:
  volatile uint64_t checksum_ = 0;
};

int32_t FoldSize(int16_t raw) { return raw % 641; }

void CheckCounts(const ResultStore& store) {
  FUZZ_CHECK(store.segmentCount == store.segments.size());
  for (const AnalysisResult& segment : store.segments) {
    FUZZ_CHECK(segment.frameCount == segment.frames.size());
    FUZZ_CHECK(segment.shotCount == segment.shots.size());
    for (const ShotRecord& shot : segment.shots) {
      FUZZ_CHECK(shot.flashCount == shot.flashes.size());
      FUZZ_CHECK(shot.unstableCount == shot.unstableFrames.size());
    }
  }
}

void CheckFinished(const AnalysisResult& segment) {
  int32_t next = 0;
  for (const ShotRecord& shot : segment.shots) {
    FUZZ_CHECK(shot.firstFrame == next);
    FUZZ_CHECK(shot.lastFrame >= shot.firstFrame);
    FUZZ_CHECK(shot.frameCount == shot.lastFrame - shot.firstFrame + 1);
    for (const int32_t flash : shot.flashes) FUZZ_CHECK(flash >= 0 && flash < shot.frameCount);
    int32_t previous = -1;
    for (const int32_t unstable : shot.unstableFrames) {
      FUZZ_CHECK(unstable > previous && unstable < shot.frameCount);
      FUZZ_CHECK(segment.frames[shot.firstFrame + unstable].isUnstable == 1);
      previous = unstable;
    }
    next = shot.lastFrame + 1;
  }
  FUZZ_CHECK(next == segment.frameCount);
  for (const FrameRecord& frame : segment.frames) {
    FUZZ_CHECK(frame.isCut <= 1 && frame.isUnstable <= 1);
    FUZZ_CHECK(frame.motionClass >= 0 && frame.motionClass <= 2);
    FUZZ_CHECK(frame.meanLuma >= 0 && frame.meanLuma <= 255);
    FUZZ_CHECK(frame.motionSum >= 0 && frame.motionSum <= 50000);
  }
}

// Writes one frame: a level plus a repeating pattern, in grey and in the raw format.
void WriteFrame(CAnalysisEngine& engine, uint8_t level, std::span<const uint8_t> pattern) {
  const std::size_t pixels = static_cast<std::size_t>(engine.Width()) * engine.Height();
  const std::size_t rawBytes =
      pixels * (engine.PixelFormat() == kFourccRgb32 ? 4 : engine.PixelFormat() == kFourccYuy2 ? 2 : 0);
  uint8_t* grey = engine.CurrentGrey();
  uint8_t* raw = engine.RawFrameBuffer();
  if (pattern.empty()) {
    std::memset(grey, level, pixels);
    if (raw != nullptr) std::memset(raw, level, rawBytes);
    return;
  }
  for (std::size_t i = 0; i < pixels; ++i) grey[i] = static_cast<uint8_t>(level + pattern[i % pattern.size()]);
  if (raw != nullptr) {
    for (std::size_t i = 0; i < rawBytes; ++i) raw[i] = static_cast<uint8_t>(level + pattern[i % pattern.size()]);
  }
}

void Frames(CAnalysisEngine& engine, FuzzInput& in) {
  const int count = 1 + in.Take<uint8_t>() % 32;
  uint8_t level = in.Take<uint8_t>();
  const uint8_t step = in.Take<uint8_t>();
  const std::span<const uint8_t> pattern = in.TakeBytes(in.Take<uint8_t>() % 17);
  for (int i = 0; i < count; ++i) {
    // Without buffers there is nothing to write into; the engine ignores the frame.
    if (engine.CurrentGrey() != nullptr) WriteFrame(engine, level, pattern);
    engine.AnalyzeFrame();
    level = static_cast<uint8_t>(level + step);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  CAnalysisEngine engine;
  static constexpr uint32_t formats[] = {kFourccYuy2, kFourccRgb32, MakeFourcc('N', 'V', '1', '2')};
  engine.SetPixelFormat(formats[in.Take<uint8_t>() % 3]);
  const int32_t width = FoldSize(in.Take<int16_t>());
  const int32_t height = FoldSize(in.Take<int16_t>());
  engine.SetBottomUp(in.TakeBool());
  engine.SetFrameSize(width, height);
  engine.Prepare();
  FUZZ_CHECK(engine.Width() == width && engine.Height() == height);

  ReadingSink sink;
  bool finished = false;
  while (!in.Empty()) {
    switch (in.Take<uint8_t>() % 9) {
      case 0: {
        const int64_t start = in.Take<int64_t>();
        engine.BeginSegment(start, in.Take<int64_t>());
        finished = false;
        break;
      }
      case 1:
      case 2:
      case 3:
        Frames(engine, in);
        break;
      case 4: {
        engine.Finish();
        const AnalysisResult* segment = engine.CurrentSegment();
        if (segment != nullptr && !finished && segment->frameCount > 0) {
          CheckFinished(*segment);
          finished = true;
        }
        break;
      }
      case 5:
        engine.Export(in.TakeBool() ? &sink : nullptr, in.Take<uint32_t>());
        break;
      case 6: {
        AnalysisParams params;
        const std::span<const uint8_t> bytes = in.TakeBytes(sizeof params);
        if (!bytes.empty()) std::memcpy(&params, bytes.data(), bytes.size());
        engine.SetParameters(params);
        break;
      }
      case 7:
        engine.Reset();
        break;
      case 8: {
        // Only the first size counts; -1 x -1 is no size at all.
        const bool sized = engine.Width() != -1 || engine.Height() != -1;
        const int32_t oldWidth = engine.Width();
        const int32_t oldHeight = engine.Height();
        engine.SetFrameSize(FoldSize(in.Take<int16_t>()), FoldSize(in.Take<int16_t>()));
        engine.Prepare();
        if (sized) FUZZ_CHECK(engine.Width() == oldWidth && engine.Height() == oldHeight);
        break;
      }
    }
    CheckCounts(engine.Store());
  }
  engine.Finish();
  engine.Export(&sink, 0);
  CheckCounts(engine.Store());
  return 0;
}
