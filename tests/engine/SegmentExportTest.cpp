/*
 * Checks how stored segments are turned into calls on a sink. A recording sink keeps each call in
 * order with its code, times and values, and the tests compare that list. For each segment the
 * export sends eight series, one value per frame, and then one mark per shot. The last test calls
 * the sink through its table of virtual functions, where the slot order is the contract.
 */
#include "engine/SegmentExport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/support/RecordingSink.h"

namespace {

using testsupport::CRecordingSink;

// The order is part of the contract, and 21 comes before 20.
constexpr int32_t kSeriesOrder[] = {18, 19, 21, 20, 22, 23, 24, 25};

// Both bounds are inclusive, hence the + 1.
void AddShot(AnalysisResult& segment, int32_t first, int32_t last) {
  ShotRecord shot;
  shot.firstFrame = first;
  shot.lastFrame = last;
  shot.frameCount = last - first + 1;
  segment.AddShot(std::move(shot));
}

TEST(SegmentExport, SpreadsFrameTimesEvenlyOverTheSegment) {
  struct Case {
    int64_t start, stop;
    std::vector<int64_t> times;
  };
  // Frame i lies at start + i x (stop - start) / n. With 0..10 and three frames, 10 / 3 gives 3
  // and 20 / 3 gives 6. In the last case the length wraps to 10, so the third time is INT64_MAX -
  // 5 + 6, which is INT64_MIN.
  const Case cases[] = {
      {0, 40000000, {0, 10000000, 20000000, 30000000}},
      {10000000, 30000000, {10000000, 20000000}},
      {0, 10, {0, 3, 6}},  // truncated toward zero
      // Times past the 64-bit range wrap around instead of overflowing.
      {INT64_MAX - 5, INT64_MIN + 4, {INT64_MAX - 5, INT64_MAX - 2, INT64_MIN}},
  };
  for (const Case& c : cases) {
    ResultStore store;
    AnalysisResult* segment = store.AddSegment(c.start, c.stop);
    for (size_t i = 0; i < c.times.size(); ++i) segment->AddFrame(FrameRecord());
    CRecordingSink sink;
    ExportSegments(store, &sink, 0);
    // Without shots there are no marks, only the eight series.
    ASSERT_EQ(sink.calls.size(), 8u);
    for (const CRecordingSink::Call& call : sink.calls) {
      EXPECT_EQ(call.times, c.times) << c.start << ".." << c.stop << ", code " << call.code;
    }
  }
}

TEST(SegmentExport, SendsEightSeriesInOrderThenOneMarkPerShotForEverySegment) {
  ResultStore store;
  AnalysisResult* first = store.AddSegment(10000000, 30000000);
  FrameRecord a;
  a.meanLuma = 7;
  a.histogramConcentration = 25000;
  a.motionClass = 2;
  a.motionSum = 50000;
  a.faceAreaRatio = 2.9f;
  a.score = 1.25f;
  a.isUnstable = 1;
  first->AddFrame(a);
  FrameRecord b;
  b.meanLuma = 200;
  b.histogramConcentration = 3;
  b.motionClass = 1;
  b.motionSum = 40;
  b.faceAreaRatio = 12500.0f;
  b.score = 2.0f;
  first->AddFrame(b);
  AddShot(*first, 0, 0);
  AddShot(*first, 1, 1);
  // Segments hold their own times.
  AnalysisResult* second = store.AddSegment(50000000, 60000000);
  second->AddFrame(FrameRecord());
  AddShot(*second, 0, 0);

  CRecordingSink sink;
  ExportSegments(store, &sink, 77);

  // Rows follow kSeriesOrder, so motionSum (21) stands before motionClass (20). Fractions are cut
  // off, 2.9 to 2, and the score is sent in hundredths, 1.25 as 125.
  const std::vector<std::vector<int32_t>> firstValues = {
      {7, 200}, {25000, 3}, {50000, 40}, {2, 1}, {2, 12500}, {125, 200}, {0, 0}, {1, 0}};
  ASSERT_EQ(sink.calls.size(), 8u + 2u + 8u + 1u);
  for (size_t k = 0; k < 8; ++k) {
    const CRecordingSink::Call& call = sink.calls[k];
    EXPECT_FALSE(call.isMark);
    EXPECT_EQ(call.code, kSeriesOrder[k]);
    EXPECT_EQ(call.values, firstValues[k]) << "code " << call.code;
    EXPECT_EQ(call.times, (std::vector<int64_t>{10000000, 20000000}));
    const CRecordingSink::Call& next = sink.calls[10 + k];
    EXPECT_FALSE(next.isMark);
    EXPECT_EQ(next.code, kSeriesOrder[k]);
    EXPECT_EQ(next.times, (std::vector<int64_t>{50000000}));
  }
  // Calls 0..7 are the first segment's series, 8 and 9 its marks, 10..17 the second segment's
  // series and 18 its mark. A mark carries the time of its shot's first frame: frame 1 of 2 in
  // 10000000..30000000 lies at 20000000.
  const std::pair<size_t, int64_t> marks[] = {{8, 10000000}, {9, 20000000}, {18, 50000000}};
  for (const auto& [at, time] : marks) {
    const CRecordingSink::Call& mark = sink.calls[at];
    EXPECT_TRUE(mark.isMark) << "call " << at;
    EXPECT_EQ(mark.code, 24);
    EXPECT_EQ(mark.times, (std::vector<int64_t>{time}));
    EXPECT_EQ(mark.values, (std::vector<int32_t>{101}));
  }
  for (const CRecordingSink::Call& call : sink.calls) EXPECT_EQ(call.cookie, 77u);
}

// With no frames there is no step to divide out, so the start stands in; the eight series are
// still sent, empty.
TEST(SegmentExport, ShotsOfASegmentWithoutFramesAreMarkedAtItsStart) {
  ResultStore store;
  AddShot(*store.AddSegment(40000000, 80000000), 0, 0);
  CRecordingSink sink;
  ExportSegments(store, &sink, 1);
  ASSERT_EQ(sink.calls.size(), 9u);
  for (size_t k = 0; k < 8; ++k) EXPECT_TRUE(sink.calls[k].times.empty());
  EXPECT_TRUE(sink.calls[8].isMark);
  EXPECT_EQ(sink.calls[8].times, (std::vector<int64_t>{40000000}));
}

TEST(SegmentExport, WithoutASinkNothingIsBuiltOrSent) {
  ResultStore store;
  store.AddSegment(0, 10)->AddFrame(FrameRecord());
  // Passing means returning without touching the null sink.
  ExportSegments(store, nullptr, 1);
}

// A host that declares the interface on its own relies on the slot numbers alone.
TEST(SegmentExport, PutMarkAndPutSeriesSitInSlotsFourteenAndFifteen) {
  CRecordingSink sink;
  AnalysisSink* asSink = &sink;
  // The object begins with the pointer to its virtual table, so table[n] is the function in slot
  // n. Called this way, it takes the object as an explicit first argument.
  void* const* table = *reinterpret_cast<void* const* const*>(asSink);
  using PutMarkSlot = int32_t(TARNWICK_COM_CALL*)(AnalysisSink*, uint32_t, int32_t, int64_t, int32_t);
  using PutSeriesSlot =
      int32_t(TARNWICK_COM_CALL*)(AnalysisSink*, uint32_t, int32_t, int32_t, const SeriesEntry*);
  using ReleaseSlot = uint32_t(TARNWICK_COM_CALL*)(AnalysisSink*);
  const SeriesEntry entry{5, 6, {}};
  reinterpret_cast<PutMarkSlot>(table[14])(asSink, 3, 24, 99, 101);
  reinterpret_cast<PutSeriesSlot>(table[15])(asSink, 4, 18, 1, &entry);
  EXPECT_EQ(reinterpret_cast<ReleaseSlot>(table[2])(asSink), 1u);
  ASSERT_EQ(sink.calls.size(), 2u);
  EXPECT_TRUE(sink.calls[0].isMark);
  EXPECT_EQ(sink.calls[0].times, (std::vector<int64_t>{99}));
  EXPECT_FALSE(sink.calls[1].isMark);
  EXPECT_EQ(sink.calls[1].values, (std::vector<int32_t>{6}));
}

}  // namespace
