/*
 * Turns input bytes into calls on one engine: format, row order and size first, then one operation
 * per opcode byte until the input runs out, and a last finish and export. Frames are written
 * straight into the engine's own buffers before each analysis, within a budget shared by the whole
 * script. Checks tied to mode.allChecks are skipped when it is off, while CheckCounts and
 * CheckPrepare run either way.
 */
#include "fuzz/EngineScript.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "engine/AnalysisEngine.h"
#include "tarnwick/PixelFormat.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/ResultChecks.h"
#include "fuzz/WorkBudget.h"
#include "tests/support/PictureFill.h"
#include "tests/support/RecordingSink.h"

namespace {

using testsupport::FillFromPattern;
using testsupport::CRecordingSink;

// The remainder keeps its sign: 641 becomes 56 and -700 becomes -50.
int32_t FoldSize(int16_t raw) { return raw >= -640 && raw <= 640 ? raw : raw % 65; }

// Writes one frame, in grey and in the raw format.
void WriteFrame(CAnalysisEngine& engine, uint8_t level, std::span<const uint8_t> pattern) {
  const std::size_t pixels = static_cast<std::size_t>(engine.Width()) * engine.Height();
  FillFromPattern({engine.CurrentGrey(), pixels}, level, pattern);
  const uint32_t format = engine.PixelFormat();
  const std::size_t rawBytes = pixels * (format == kFourccRgb32 ? 4 : format == kFourccYuy2 ? 2 : 0);
  if (engine.RawFrameBuffer() != nullptr) FillFromPattern({engine.RawFrameBuffer(), rawBytes}, level, pattern);
}

void Frames(CAnalysisEngine& engine, FuzzInput& in, WorkBudget& budget) {
  const int count = 1 + in.Take<uint8_t>() % 32;
  uint8_t level = in.Take<uint8_t>();
  const uint8_t step = in.Take<uint8_t>();
  const std::span<const uint8_t> pattern = in.TakeBytes(in.Take<uint8_t>() % 17);
  // A negative side counts as 0 here; cast to size_t as it is, -1 would become the largest value
  // of the type.
  const std::size_t pixels = static_cast<std::size_t>(std::max(engine.Width(), 0)) * std::max(engine.Height(), 0);
  for (int i = 0; i < count && budget.Take(pixels); ++i) {
    // Without buffers there is nothing to write into; the engine ignores the frame.
    if (engine.CurrentGrey() != nullptr) WriteFrame(engine, level, pattern);
    engine.AnalyzeFrame();
    // Wraps at 256: level 250 with step 10 goes on at 4.
    level = static_cast<uint8_t>(level + step);
  }
}

// Prepare reports what it leaves: every buffer the intake writes into, or none.
void CheckPrepare(CAnalysisEngine& engine) {
  const bool prepared = engine.Prepare();
  FUZZ_CHECK(prepared == engine.Prepared());
  FUZZ_CHECK(prepared == (engine.CurrentGrey() != nullptr));
  // This holds one way only: a prepared engine may have no raw buffer, which is why WriteFrame
  // tests for one.
  FUZZ_CHECK(prepared || engine.RawFrame() == nullptr);
}

}  // namespace

void RunEngineScript(FuzzInput& in, const ScriptMode& mode) {
  const bool all = mode.allChecks;
  const std::unique_ptr<CAnalysisEngine> owner = CAnalysisEngine::Create();
  FUZZ_CHECK(owner != nullptr || !all);
  if (owner == nullptr) return;
  CAnalysisEngine& engine = *owner;
  static constexpr uint32_t formats[] = {kFourccYuy2, kFourccRgb32, MakeFourcc('N', 'V', '1', '2')};
  engine.SetPixelFormat(formats[in.Take<uint8_t>() % 3]);
  const int32_t width = FoldSize(in.Take<int16_t>());
  const int32_t height = FoldSize(in.Take<int16_t>());
  engine.SetBottomUp(in.TakeBool());
  engine.SetFrameSize(width, height);
  CheckPrepare(engine);
  FUZZ_CHECK(!all || (engine.Width() == width && engine.Height() == height));

  CRecordingSink sink;
  WorkBudget budget(32, 1 << 18);
  // Set once a segment with frames has passed CheckFinished and cleared only by BeginSegment, so a
  // repeated Finish is not checked again. A Finish without frames leaves it unset.
  bool finished = false;
  while (!in.Empty()) {
    switch (in.Take<uint8_t>() % 9) {
      case 0: {
        // Read in a statement of its own, because the evaluation order of arguments is not fixed
        // and start comes first in the input.
        const int64_t start = in.Take<int64_t>();
        engine.BeginSegment(start, in.Take<int64_t>());
        finished = false;
        break;
      }
      case 1:
      case 2:
      case 3:
        Frames(engine, in, budget);
        break;
      case 4: {
        engine.Finish();
        const AnalysisResult* segment = engine.CurrentSegment();
        if (segment != nullptr && !finished && segment->frameCount > 0) {
          CheckFinished(*segment, all);
          finished = true;
        }
        break;
      }
      case 5: {
        const bool toSink = in.TakeBool();
        const uint32_t cookie = in.Take<uint32_t>();
        engine.Export(toSink ? &sink : nullptr, cookie);
        if (all) CheckExported(engine.Store(), cookie, sink.calls);
        // Dropped after each export, so that the next check sees only the calls of its own export.
        sink.calls.clear();
        break;
      }
      case 6: {
        AnalysisParams params;
        const std::span<const uint8_t> bytes = in.TakeBytes(sizeof params);
        // Copies only as many bytes as were handed out; the rest of params stays as constructed.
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
        // Taken before the call for comparison: an engine at 64 x 48 must still report 64 x 48,
        // whatever size the input asks for.
        const int32_t oldWidth = engine.Width();
        const int32_t oldHeight = engine.Height();
        engine.SetFrameSize(FoldSize(in.Take<int16_t>()), FoldSize(in.Take<int16_t>()));
        CheckPrepare(engine);
        if (sized && all) FUZZ_CHECK(engine.Width() == oldWidth && engine.Height() == oldHeight);
        break;
      }
    }
    CheckCounts(engine.Store());
  }
  engine.Finish();
  engine.Export(&sink, 0);
  if (all) CheckExported(engine.Store(), 0, sink.calls);
  CheckCounts(engine.Store());
}
