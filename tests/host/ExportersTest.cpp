// The exporters on records built directly: the JSON shape and values, the scene-list CSV
// conventions, the series CSV against the records, the report's structure, the edit
// decision list and the timeline editors read, the image names and the batch-log lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/BatchLog.h"
#include "host/EdlExport.h"
#include "host/HtmlReport.h"
#include "host/JsonExport.h"
#include "host/OtioExport.h"
#include "host/SeriesCsv.h"
#include "host/ShotImages.h"
#include "host/ShotTable.h"
#include "host/ShotsCsv.h"
#include "host/Timecode.h"
#include "tests/host/EditListReaders.h"
#include "tests/host/JsonValue.h"
#include "tests/host/TextLines.h"
#include "tests/host/OutcomeFixture.h"

namespace {

// The search resumes one character after each hit, so overlapping matches count too: "aaa" holds
// "aa" twice. Matching is plain substring search, so a short needle also finds longer forms. "<tr"
// counts rows with and without a class attribute.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Keys() is compared as an ordered vector, so moving a key fails the test just as dropping or
// renaming one does. The values are checked against the fixture's own records, reached through
// f.store, so the expectations follow the fixture where they are not literals.
TEST(JsonExport, HasItsKeysInTheirFixedOrderAndTheRecordsValues) {
  OutcomeFixture f;
  const auto doc = JsonReader::Parse(WriteJson(f.outcome));
  ASSERT_TRUE(doc);
  using V = std::vector<std::string>;
  EXPECT_EQ(doc->Keys(), (V{"source", "params", "segments"}));
  const JsonValue& source = (*doc)["source"];
  EXPECT_EQ(source.Keys(), (V{"path", "duration", "width", "height", "pixelFormat", "workingWidth",
                              "workingHeight", "frameRate"}));
  EXPECT_EQ(source["path"].text, f.outcome.source.path);
  // The fixture's second segment starts at 20,000,000 units of 100 ns and lasts five frames of
  // 400,000, so the material ends at 22,000,000 units, which is 2.2 s.
  EXPECT_DOUBLE_EQ(source["duration"].number, 2.2);
  EXPECT_EQ(source["width"].number, 640);
  EXPECT_EQ(source["workingWidth"].number, 320);
  EXPECT_EQ(source["pixelFormat"].text, "YUY2");
  EXPECT_EQ(source["frameRate"].number, 25);
  EXPECT_EQ((*doc)["params"].Keys(), (V{"flashRatio", "minShotLength", "faceInterval", "faceHold"}));
  EXPECT_EQ((*doc)["params"]["minShotLength"].number, 12);
  // The parsed number is a double, and 1.4 has different nearest values in double and float.
  // Narrowing it first makes this a comparison of two floats.
  EXPECT_FLOAT_EQ(static_cast<float>((*doc)["params"]["flashRatio"].number), 1.4f);

  const JsonValue& segments = (*doc)["segments"];
  ASSERT_EQ(segments.items.size(), 2u);
  // Both segments fit one frame spacing: 4,000,000 units over 10 frames and 2,000,000 over 5 each
  // give 400,000 per frame, which the time check below relies on.
  for (std::size_t s = 0; s < 2; ++s) {
    const AnalysisResult& record = f.store->segments[static_cast<int32_t>(s)];
    const JsonValue& segment = segments[s];
    EXPECT_EQ(segment.Keys(), (V{"startTime", "stopTime", "frameCount", "shotCount", "shots", "frames"}));
    EXPECT_EQ(segment["startTime"].number, record.startTime);
    EXPECT_EQ(segment["stopTime"].number, record.stopTime);
    // This must stop the test on a mismatch, because the loop below indexes the parsed array by
    // the record's frame count.
    ASSERT_EQ(segment["frames"].items.size(), static_cast<std::size_t>(record.frameCount));
    for (int32_t i = 0; i < record.frameCount; ++i) {
      const JsonValue& frame = segment["frames"][i];
      const FrameRecord& r = record.frames[i];
      ASSERT_EQ(frame.Keys(), (V{"index", "time", "isCut", "isUnstable", "meanLuma",
                                 "histogramConcentration", "motionSum", "motionSumRaw",
                                 "netMotion", "faceAreaRatio", "score", "motionClass"}));
      // Times are the ones the export sent: the segment's span shared among its frames.
      EXPECT_EQ(frame["time"].number, record.startTime + 400'000 * i) << s << ':' << i;
      EXPECT_EQ(frame["index"].number, i);
      // The records keep their flags as integers while the JSON holds real booleans, hence the
      // comparison with zero.
      EXPECT_EQ(frame["isCut"].boolean, r.isCut != 0);
      EXPECT_EQ(frame["isUnstable"].boolean, r.isUnstable != 0);
      EXPECT_EQ(frame["meanLuma"].number, r.meanLuma);
      EXPECT_EQ(frame["histogramConcentration"].number, r.histogramConcentration);
      EXPECT_EQ(frame["motionSumRaw"].number, r.motionSumRaw);
      EXPECT_EQ(frame["netMotion"].number, r.netMotion);
      // Narrowing to float undoes the widening done by the parser, so exact equality holds only if
      // enough digits were written to bring back the same float.
      EXPECT_EQ(static_cast<float>(frame["faceAreaRatio"].number), r.faceAreaRatio);
      EXPECT_EQ(static_cast<float>(frame["score"].number), r.score);
      EXPECT_EQ(frame["motionClass"].number, r.motionClass);
    }
  }

  // Segment 0 holds shots over frames 0 to 3, 4 to 5 and 6 to 9. Frame indexes in the JSON count
  // from 0 within the segment, unlike the CSV, the clip metadata and the image names, which count
  // from 1.
  const JsonValue& shots = segments[0]["shots"];
  ASSERT_EQ(shots.items.size(), 3u);
  EXPECT_EQ(shots[0].Keys(), (V{"firstFrame", "lastFrame", "frameCount", "isTransition", "flashes",
                                "unstableFrames", "startTime", "endTime"}));
  EXPECT_EQ(shots[0]["flashes"].items.size(), 1u);
  // The same flash appears as frame 3 in the OTIO metadata, where numbering starts at 1.
  EXPECT_EQ(shots[0]["flashes"][0].number, 2);
  EXPECT_TRUE(shots[1]["isTransition"].boolean);
  EXPECT_EQ(shots[1]["unstableFrames"].items.size(), 2u);
  // Shot 1 begins with frame 4, at 4 x 400,000 = 1,600,000, and ends when frame 6 begins, at
  // 2,400,000. An end time is thus the start of the next frame, not of the shot's last one.
  EXPECT_EQ(shots[1]["startTime"].number, 1'600'000);
  EXPECT_EQ(shots[1]["endTime"].number, 2'400'000);
  // The last shot ends where its segment stops.
  EXPECT_EQ(shots[2]["endTime"].number, 4'000'000);
}

TEST(JsonExport, WritesUnreadableFileNamesAsValidText) {
  OutcomeFixture f;
  // The byte 0xFF can never occur in UTF-8, and 0x01 is a control character that JSON allows in a
  // string only as an escape. The two need different handling for the output to stay parseable.
  f.outcome.source.path = "bad\xff\x01name.mp4";
  const auto doc = JsonReader::Parse(WriteJson(f.outcome));
  ASSERT_TRUE(doc);
  // The bad byte comes back as the three UTF-8 bytes of U+FFFD, the replacement character, while
  // the control character survives the round trip unchanged.
  EXPECT_EQ((*doc)["source"]["path"].text, "bad\xEF\xBF\xBD\x01name.mp4");
}

TEST(ShotsCsv, FollowsTheSceneListConventions) {
  OutcomeFixture f;
  const std::vector<std::string> lines = Lines(WriteShotsCsv(f.outcome));
  // The first line lists where shots 2 to 4 start and leaves out the first shot, whose start is no
  // cut. Timecodes here end in milliseconds, unlike the EDL's, which end in a frame count. Row 2
  // shows the sums: frames 5 and 6 begin at 4 x 0.040 = 0.160 s, and the shot ends at 6 x 0.040 =
  // 0.240 s.
  const std::vector<std::string> expected = {
      "Timecode List:,00:00:00.160,00:00:00.240,00:00:02.000",
      "Scene Number,Start Frame,Start Timecode,Start Time (seconds),End Frame,End Timecode,"
      "End Time (seconds),Length (frames),Length (timecode),Length (seconds),Transition,Flashes,"
      "Best Frame,Best Score",
      // Frames count from 1; the end frame and end time are those just after the shot.
      "1,1,00:00:00.000,0.000,4,00:00:00.160,0.160,4,00:00:00.160,0.160,0,1,2,1.5000",
      "2,5,00:00:00.160,0.160,6,00:00:00.240,0.240,2,00:00:00.080,0.080,1,0,6,0.7000",
      "3,7,00:00:00.240,0.240,10,00:00:00.400,0.400,4,00:00:00.160,0.160,0,0,9,2.2500",
      // The second segment starts two seconds in: frame 51.
      "4,51,00:00:02.000,2.000,55,00:00:02.200,2.200,5,00:00:00.200,0.200,0,0,54,1.0000",
  };
  EXPECT_EQ(lines, expected);
}

// Numbers count frames; times are the frames' own, not derived from the numbers.
TEST(ShotsCsv, NumbersFramesFromTheSourcesFirstFrameNumbers) {
  OutcomeFixture f;
  // There is one entry per segment, counted from 0. The second segment's first frame therefore
  // prints as 49 + 1 = 50, where its start time alone would give 51.
  f.outcome.firstFrameNumbers = {0, 49};
  const std::vector<std::string> lines = Lines(WriteShotsCsv(f.outcome));
  ASSERT_EQ(lines.size(), 6u);
  // Two heading lines precede the rows, so index 5 is the fourth shot. Its start timecode stays at
  // two seconds although its number changed.
  EXPECT_EQ(Cells(lines[5])[1], "50");
  EXPECT_EQ(Cells(lines[5])[2], "00:00:02.000");
}

// With the stream's own times every output shows them; a segment whose times do not
// match its records (a frame the filter did not analyse) falls back to the filter's.
TEST(FrameTimes, AreTheStreamsWhereTheyMatchTheRecords) {
  OutcomeFixture f;
  // Segment 0 at a variable rate: every third frame of 25 frames/s is missing.
  std::vector<int64_t> uneven;
  // The integer division must happen before the multiplication: i + i / 2 gives 0, 1, 3, 4, 6, 7,
  // 9, 10, 12, 13, which leaves out every third slot.
  for (int64_t i = 0; i < 10; ++i) uneven.push_back((i + i / 2) * 400'000);
  // Segment 0 gets ten times for ten records and they are used. Segment 1 gets three times for
  // five records, so that entry must be ignored as a whole rather than applied to the first three
  // frames.
  f.outcome.times = {{uneven, 6'000'000}, {{1, 2, 3}, 4}};
  const auto doc = JsonReader::Parse(WriteJson(f.outcome));
  ASSERT_TRUE(doc);
  const JsonValue& segment = (*doc)["segments"][0];
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(segment["frames"][i]["time"].number, uneven[i]);
  const JsonValue& shot = segment["shots"][1];  // frames 4 and 5
  EXPECT_EQ(shot["startTime"].number, uneven[4]);
  // The shot ends where frame 6 is shown, at 9 x 400,000 = 3,600,000, so the gap left by the
  // missing frame belongs to the shot before it.
  EXPECT_EQ(shot["endTime"].number, uneven[6]);
  EXPECT_EQ(segment["shots"][2]["endTime"].number, 6'000'000);  // the end of the last frame
  // The record's start plus one even step: 20,000,000 + 400,000.
  EXPECT_EQ((*doc)["segments"][1]["frames"][1]["time"].number, 20'400'000);  // the filter's

  const std::vector<std::string> lines = Lines(WriteShotsCsv(f.outcome));
  ASSERT_EQ(lines.size(), 6u);
  // Frame 4 is shown at 6 x 0.040 = 0.240 s and frame 6 at 9 x 0.040 = 0.360 s. The last cut keeps
  // its even timing because segment 1 fell back.
  EXPECT_EQ(lines[0], "Timecode List:,00:00:00.240,00:00:00.360,00:00:02.000");
  EXPECT_EQ(Cells(lines[3])[3], "0.240");
  // Column 6 is the end time in seconds. For the segment's last shot it comes from the end given
  // with the times, 6,000,000 units, since there is no following frame to take it from.
  EXPECT_EQ(Cells(lines[4])[6], "0.600");
}

TEST(SeriesCsv, HoldsWhatTheSinkReceivedWithTheShotMarks) {
  OutcomeFixture f;
  const std::vector<std::string> lines = Lines(WriteSeriesCsv(f.outcome.series));
  // One heading, then a row for each of the 10 and 5 frames. No extra rows appear because the
  // marks fall on frames that already have one.
  ASSERT_EQ(lines.size(), 1u + 10u + 5u);
  // The columns are not in numeric order: 21 stands before 20. The expected cells below follow
  // this order, with motionSum under 21 and motionClass under 20.
  EXPECT_EQ(lines[0], "segment,time,18,19,21,20,22,23,24,25,mark,markValue");
  std::size_t row = 1;
  for (int32_t s = 0; s < 2; ++s) {
    const AnalysisResult& segment = f.store->segments[s];
    std::vector<int32_t> shotStarts;
    for (const ShotRecord& shot : segment.shots) shotStarts.push_back(shot.firstFrame);
    // The row index is declared outside both loops and advances with each frame, so it runs on
    // from the first segment into the second.
    for (int32_t i = 0; i < segment.frameCount; ++i, ++row) {
      const FrameRecord& r = segment.frames[i];
      const bool marked = std::find(shotStarts.begin(), shotStarts.end(), i) != shotStarts.end();
      // The cells are compared as text, so the numeric form counts too. The face ratio and the
      // score times 100 are cut to whole numbers, not rounded. Mark cells stay empty except on the
      // first frame of a shot.
      const std::vector<std::string> expected = {
          std::to_string(s), std::to_string(segment.startTime + 400'000 * i),
          std::to_string(r.meanLuma), std::to_string(r.histogramConcentration),
          std::to_string(r.motionSum), std::to_string(r.motionClass),
          std::to_string(static_cast<int32_t>(r.faceAreaRatio)),
          std::to_string(static_cast<int32_t>(r.score * 100.0)), "0",
          std::to_string(r.isUnstable), marked ? "24" : "", marked ? "101" : ""};
      EXPECT_EQ(Cells(lines[row]), expected) << lines[row];
    }
  }
}

TEST(SeriesCsv, KeepsAMarkWithoutAFrameOnARowOfItsOwn) {
  CSeriesCapture capture;
  const SeriesEntry entries[] = {{0, 3, {}}, {10, 4, {}}};
  capture.PutSeries(1, 18, 2, entries);
  // Time 5 lies between the two entries at 0 and 10, so the mark has no row to join.
  capture.PutMark(1, 24, 5, 101);
  capture.PutSeries(1, 18, 1, entries);  // a code seen again: the next segment
  const std::vector<std::string> lines = Lines(WriteSeriesCsv(capture));
  // The lone mark is sorted in by time with its series cell left empty. The repeated code 18
  // raises the segment column from 0 to 1, and its count of 1 takes only the first entry.
  const std::vector<std::string> expected = {"segment,time,18,mark,markValue", "0,0,3,,",
                                             "0,5,,24,101", "0,10,4,,", "1,0,3,,"};
  EXPECT_EQ(lines, expected);
}

TEST(HtmlReport, IsOneSelfContainedPageWithTimelinePicturesAndTable) {
  OutcomeFixture f;
  // The pictures are keyed by segment and frame within it, and these are the best frames of the
  // first and last shots. The explicit length of 9 equals the bytes in the literal, a multiple of
  // three, so the Base64 text has no padding.
  f.outcome.pictures[{0, 1}] = std::string("\xFF\xD8\xFF\xE0 jpeg", 9);
  f.outcome.pictures[{1, 3}] = std::string("\xFF\xD8\xFF\xE0 jpeg", 9);
  const std::string page = WriteHtmlReport(f.outcome);

  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(Count(page, "<svg"), 1u);
  EXPECT_EQ(Count(page, "</svg>"), 1u);
  EXPECT_EQ(Count(page, "<polyline"), 4u * 2u);  // four lanes, two segments
  EXPECT_EQ(Count(page, "class=\"boundary\""), 4u);
  // The tag is part of the needle, so the shaded area in the drawing and the table row are counted
  // apart although they share a class name.
  EXPECT_EQ(Count(page, "<rect class=\"transition\""), 1u);
  EXPECT_EQ(Count(page, "<tr class=\"transition\""), 1u);
  EXPECT_EQ(Count(page, "class=\"flash\""), 1u);
  // One heading row plus one row for each of the four shots.
  EXPECT_EQ(Count(page, "<tr"), 1u + 4u);
  // Each picture appears in the shot table, and again among the highlights (top five).
  EXPECT_EQ(Count(page, "src=\"data:image/jpeg;base64,/9j/4CBqcGVn\""), 4u);
  // Two of the four shots have no picture, and each needs a placeholder in both the table and the
  // highlights. With only four shots, all of them make the top five.
  EXPECT_EQ(Count(page, "class=\"nopicture\""), 2u * 2u);
  // Nothing is fetched: the only address is the SVG namespace name.
  EXPECT_EQ(Count(page, "http"), 1u);
  EXPECT_EQ(Count(page, "src=\"http"), 0u);
  // The file name is text, not markup.
  EXPECT_EQ(Count(page, "<cut>"), 0u);
  EXPECT_NE(page.find("clips/&lt;cut&gt; &amp; &quot;flash&quot;.mp4"), std::string::npos);
  EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
}

// Only what the timeline shows is explained; the lanes say what their height stands for.
TEST(HtmlReport, ExplainsWhatItShows) {
  OutcomeFixture f;
  const std::string page = WriteHtmlReport(f.outcome);
  EXPECT_EQ(Count(page, "shaded: transition"), 1u);
  EXPECT_EQ(Count(page, "triangle: flash"), 1u);
  EXPECT_EQ(Count(page, "Frames are numbered from 1"), 1u);
  // The largest values: score 2.25, motion 7 x 9, luminance 10 + 9, face area 4500 / 50000.
  for (const char* range : {">0 &#8211; 2.25<", ">0 &#8211; 63 px<", ">0 &#8211; 19 /255<",
                            ">0 &#8211; 9.0 %<"}) {
    EXPECT_EQ(Count(page, range), 1u) << range;
  }

  // A second store with two ordinary shots, no flashes and no transition shows that the
  // explanations depend on the content. The outcome keeps a plain pointer to it, so this local
  // must stay alive through the second WriteHtmlReport call.
  ResultStore store;
  store.duration = 0.4;
  FillSegment(*store.AddSegment(0, 4'000'000), 10, {{0, 4, false, {}}, {5, 9, false, {}}},
              std::vector<float>(10, 0.5f));
  store.segmentCount = 1;
  f.outcome.store = &store;
  const std::string plain = WriteHtmlReport(f.outcome);
  // The needle ends in the closing tag, so only a label counts, not other uses of the word in the
  // page.
  EXPECT_EQ(Count(plain, "transition</span>"), 0u);
  EXPECT_EQ(Count(plain, "flash</span>"), 0u);
  EXPECT_EQ(Count(plain, "shot boundary"), 1u);
}

TEST(EdlExport, ListsOneCutEventPerShotAtTheClipsRate) {
  OutcomeFixture f;
  const std::string text = WriteEdl(f.outcome);
  std::string problem;
  // The reader is given the rate because the last timecode field counts frames: at 25, 00:00:02:05
  // is frame 2 x 25 + 5 = 55.
  const auto edl = ReadEdl(text, 25, problem);
  ASSERT_TRUE(edl) << problem << "\n" << text;
  // The title is the file name without its extension, while the clip name further down keeps it.
  // Both are plain text here, with none of the escaping the HTML page needs.
  EXPECT_EQ(edl->title, "<cut> & \"flash\"");
  struct Expected {
    int64_t sourceIn, sourceOut, recordIn;
  };
  // The second segment starts two seconds (50 frames) into the clip; the record side lays
  // the shots end to end.
  const Expected expected[] = {{0, 4, 0}, {4, 6, 4}, {6, 10, 6}, {50, 55, 10}};
  ASSERT_EQ(edl->events.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const EdlEvent& e = edl->events[i];
    EXPECT_EQ(e.number, static_cast<int>(i + 1));
    EXPECT_EQ(e.reel, "AX");
    EXPECT_EQ(e.channel, "V");
    EXPECT_EQ(e.transition, "C");
    EXPECT_EQ(e.sourceIn, expected[i].sourceIn) << i;
    EXPECT_EQ(e.sourceOut, expected[i].sourceOut) << i;
    EXPECT_EQ(e.recordIn, expected[i].recordIn) << i;
    EXPECT_EQ(e.clipName, "<cut> & \"flash\".mp4");
  }
  // The raw text is checked as well, since a parsed event does not show column spacing or the
  // three-digit event number.
  EXPECT_NE(text.find("\n004  AX       V     C        00:00:02:00 00:00:02:05 00:00:00:10 "
                      "00:00:00:15\n"),
            std::string::npos)
      << text;
}

// At 29.97 frames/s a non-drop-frame timecode counts 30 frames a second: frame 1800 is
// 00:01:00:00 although it is shown 60.06 s in.
TEST(EdlExport, CountsFramesNotSecondsAtFractionalRates) {
  OutcomeFixture f;
  f.outcome.source.frameRate = 30000.0 / 1001.0;
  // The stream shows frame n at n * 1001 / 30000 s: the first segment from frame 0, the
  // second from frame 1800.
  const auto shownAt = [](int64_t n) { return n * 1001 * kUnitsPerSecond / 30000; };
  // The counts 10 and 5 must equal the fixture's frame counts, or the export would ignore these
  // times and use the filter's.
  for (const auto& [first, count] : {std::pair<int64_t, int64_t>{0, 10}, {1800, 5}}) {
    SegmentTimes times;
    for (int64_t n = first; n < first + count; ++n) times.frames.push_back(shownAt(n));
    times.end = shownAt(first + count);
    f.outcome.times.push_back(times);
  }
  std::string problem;
  const auto edl = ReadEdl(WriteEdl(f.outcome), 30, problem);
  ASSERT_TRUE(edl) << problem;
  ASSERT_EQ(edl->events.size(), 4u);
  EXPECT_EQ(edl->events[3].sourceIn, 1800);
  // The out point is frame 1805, shown at 602,268,333 units after the division drops a third.
  // Cutting time x rate to a whole number would give 1804, so a frame number worked out from a
  // time has to be rounded.
  EXPECT_NE(WriteEdl(f.outcome).find(" 00:01:00:00 00:01:00:05 "), std::string::npos);
}

TEST(OtioExport, OneClipPerShotWithItsRangeAndAnalysis) {
  OutcomeFixture f;
  const std::string text = WriteOtio(f.outcome);
  std::string problem;
  const auto clips = ReadOtio(text, problem);
  ASSERT_TRUE(clips) << problem;
  // Starts are source frames counted from 0 and durations are frame counts, matching the in and
  // out points of the EDL. The last clip starts at 50 because its segment begins two seconds in at
  // 25 frames/s.
  const double start[] = {0, 4, 6, 50}, duration[] = {4, 2, 4, 5};
  ASSERT_EQ(clips->size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const OtioClip& c = (*clips)[i];
    EXPECT_EQ(c.rate, 25.0);
    EXPECT_EQ(c.start, start[i]) << i;
    EXPECT_EQ(c.duration, duration[i]) << i;
    EXPECT_EQ(c.targetUrl, FileUrl(f.outcome.source.path));
    // Shot numbers run on across segments, so the second segment's only shot is number 4.
    EXPECT_EQ(c.metadata["tarnwick"]["shot"].number, static_cast<double>(i + 1));
  }
  const JsonValue& first = (*clips)[0].metadata["tarnwick"];
  EXPECT_EQ(first.Keys(), (std::vector<std::string>{"shot", "firstFrame", "lastFrame", "transition",
                                                    "flashes", "bestFrame", "score"}));
  EXPECT_EQ(first["firstFrame"].number, 1);
  // The last frame is inclusive: frames 1 to 4 make up the clip's duration of 4.
  EXPECT_EQ(first["lastFrame"].number, 4);
  ASSERT_EQ(first["flashes"].items.size(), 1u);
  EXPECT_EQ(first["flashes"][0].number, 3);  // two frames into the shot, numbered from 1
  EXPECT_EQ(first["bestFrame"].number, 2);
  EXPECT_FLOAT_EQ(static_cast<float>(first["score"].number), 1.5f);
  EXPECT_TRUE((*clips)[1].metadata["tarnwick"]["transition"].boolean);
  EXPECT_EQ((*clips)[3].metadata["tarnwick"]["bestFrame"].number, 54);
  // Times are written as floating-point numbers, which the format's readers expect.
  EXPECT_FALSE(std::regex_search(text, std::regex(R"re("(rate|value)": -?\d+[,}])re"))) << text;
}

TEST(OtioExport, NamesTheInputByAFileUrl) {
  // Slashes stay as separators, while the space, the percent sign and the hash are escaped. Left
  // as they are, a percent sign would read as the start of an escape and a hash as the start of a
  // fragment. Each byte of a UTF-8 character is escaped separately, so é becomes %C3%A9.
  EXPECT_EQ(FileUrl("/clips/a b/100%/\xC3\xA9t\xC3\xA9 #1.mp4"),
            "file:///clips/a%20b/100%25/%C3%A9t%C3%A9%20%231.mp4");
  EXPECT_EQ(FileUrl("/clips/./x/../a.mp4"), "file:///clips/a.mp4");
  // A relative path is resolved against the current directory, so both spellings of one file give
  // the same address.
  EXPECT_EQ(FileUrl("a.mp4"), FileUrl((std::filesystem::current_path() / "a.mp4").string()));
}

TEST(ShotImages, NameTheFirstBestAndLastFrameOfEveryShot) {
  OutcomeFixture f;
  std::vector<std::string> names;
  // The name carries the frame number in the source, counted from 1, while segment and frame
  // locate the record, counted from 0. Shot 4 begins at 51 in its name but at 1:0 in the store. In
  // shot 2 the best frame is also the last, and both images are still listed.
  for (const ShotImage& image : ShotImages(SummariseShots(f.outcome))) {
    names.push_back(image.name + " " + std::to_string(image.segment) + ":" +
                    std::to_string(image.frame));
  }
  EXPECT_EQ(names, (std::vector<std::string>{
                       "shot-001-first-000001.jpg 0:0", "shot-001-best-000002.jpg 0:1",
                       "shot-001-last-000004.jpg 0:3", "shot-002-first-000005.jpg 0:4",
                       "shot-002-best-000006.jpg 0:5", "shot-002-last-000006.jpg 0:5",
                       "shot-003-first-000007.jpg 0:6", "shot-003-best-000009.jpg 0:8",
                       "shot-003-last-000010.jpg 0:9", "shot-004-first-000051.jpg 1:0",
                       "shot-004-best-000054.jpg 1:3", "shot-004-last-000055.jpg 1:4"}));
}

TEST(BatchLog, OneLinePerInputWithItsShotsOrItsReason) {
  OutcomeFixture f;
  const std::string analysed = AnalysedLine("clips/a.mp4", f.outcome);
  // The first line break found must be the final character, which proves that the record takes
  // exactly one line and is terminated.
  ASSERT_EQ(analysed.find('\n'), analysed.size() - 1);
  const auto line = JsonReader::Parse(analysed);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->Keys(), (std::vector<std::string>{"path", "status", "frames", "shots"}));
  EXPECT_EQ((*line)["path"].text, "clips/a.mp4");
  EXPECT_EQ((*line)["status"].number, 0);
  // The total covers both segments, 10 + 5.
  EXPECT_EQ((*line)["frames"].number, 15);
  const JsonValue& shots = (*line)["shots"];
  ASSERT_EQ(shots.items.size(), 4u);
  EXPECT_EQ(shots[3].Keys(), (std::vector<std::string>{"first", "last", "start", "end", "transition"}));
  EXPECT_EQ(shots[3]["first"].number, 51);
  // The last frame is inclusive while the end time is when the shot stops: frame 55 starts at 2.16
  // s and ends at 2.2 s.
  EXPECT_EQ(shots[3]["last"].number, 55);
  EXPECT_DOUBLE_EQ(shots[3]["start"].number, 2.0);
  EXPECT_DOUBLE_EQ(shots[3]["end"].number, 2.2);
  EXPECT_TRUE(shots[1]["transition"].boolean);

  // The line break in the name has to be written as an escape, or it would split the record in
  // two. Parsing the line must bring the original name back.
  const std::string failed = FailedLine("odd\nname.mp4", 2, "No such file or directory");
  ASSERT_EQ(failed.find('\n'), failed.size() - 1);  // one line, whatever the name holds
  const auto reason = JsonReader::Parse(failed);
  ASSERT_TRUE(reason);
  EXPECT_EQ(reason->Keys(), (std::vector<std::string>{"path", "status", "reason"}));
  EXPECT_EQ((*reason)["path"].text, "odd\nname.mp4");
  EXPECT_EQ((*reason)["status"].number, 2);
  EXPECT_EQ((*reason)["reason"].text, "No such file or directory");
}

TEST(ShotTable, ListsEveryShotUnderItsSegment) {
  OutcomeFixture f;
  const std::vector<std::string> lines = Lines(WriteShotTable(f.outcome));
  std::size_t rows = 0, segments = 0;
  for (const std::string& line : lines) {
    if (line.find("  segment ") == 0) ++segments;
    // A row is labelled either as a transition or as a shot. The two tests are joined in one
    // condition so that a line is counted once even if it matches both.
    if (line.find("transition") != std::string::npos || line.find(" shot ") != std::string::npos) {
      ++rows;
    }
  }
  EXPECT_EQ(segments, 2u);
  EXPECT_EQ(rows, 4u);
  // The row gives start, end and length in frames: frames 4 and 5 last from 0.160 s to 0.240 s.
  // The needle includes the padding, so the column widths are checked too.
  EXPECT_NE(WriteShotTable(f.outcome).find("00:00:00.160  00:00:00.240        2  transition"),
            std::string::npos);
}

}  // namespace
