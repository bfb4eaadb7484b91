/*
 * Turns captured segments into CSV text with one column per series code. The columns are collected
 * from all segments first, so that each row has the same number of fields. RowsOf then merges a
 * segment's frames and marks into rows in time order, and WriteSeriesCsv looks up the values by
 * frame index.
 */
#include "host/SeriesCsv.h"

#include <algorithm>
#include <optional>

namespace {

struct Row {
  int64_t time;
  int32_t frame;  // index into the segment's series, -1 for a mark alone
  std::optional<CapturedMark> mark;
};

std::vector<int32_t> CodesInArrivalOrder(const CSeriesCapture& capture) {
  std::vector<int32_t> codes;
  for (const CapturedSegment& segment : capture.Segments()) {
    for (const CapturedSeries& series : segment.series) {
      if (std::find(codes.begin(), codes.end(), series.code) == codes.end()) {
        codes.push_back(series.code);
      }
    }
  }
  return codes;
}

std::vector<Row> RowsOf(const CapturedSegment& segment) {
  std::vector<Row> rows;
  for (const CapturedSeries& series : segment.series) {
    // Starting at rows.size() adds rows only for frames that no earlier series reached: after a
    // series of 3 entries, one of 5 adds frames 3 and 4. The times of rows already made are kept.
    for (std::size_t i = rows.size(); i < series.entries.size(); ++i) {
      rows.push_back({series.entries[i].time, static_cast<int32_t>(i), std::nullopt});
    }
  }
  // A mark joins the first frame row of its time that has none yet, else stands alone.
  for (const CapturedMark& mark : segment.marks) {
    // With two marks at the time of a single frame, the first joins the frame's row and the second
    // gets a row of its own with frame -1.
    auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& r) {
      return r.frame >= 0 && r.time == mark.time && !r.mark;
    });
    if (row != rows.end()) {
      row->mark = mark;
    } else {
      rows.push_back({mark.time, -1, mark});
    }
  }
  // The sort must be stable: lone marks were appended after the frames, so they stay behind a
  // frame of equal time and in order of arrival.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return a.time < b.time; });
  return rows;
}

}  // namespace

std::string WriteSeriesCsv(const CSeriesCapture& capture) {
  const std::vector<int32_t> codes = CodesInArrivalOrder(capture);
  std::string out = "segment,time";
  for (int32_t code : codes) out += ',' + std::to_string(code);
  out += ",mark,markValue\n";

  const auto& segments = capture.Segments();
  for (std::size_t s = 0; s < segments.size(); ++s) {
    for (const Row& row : RowsOf(segments[s])) {
      out += std::to_string(s) + ',' + std::to_string(row.time);
      for (int32_t code : codes) {
        out += ',';
        const CapturedSeries* series = segments[s].Find(code);
        // A cell stays empty for a lone mark, for a code this segment lacks, and for a series
        // shorter than the frame index. The comma is already written, so later columns keep their
        // place.
        if (row.frame >= 0 && series != nullptr &&
            row.frame < static_cast<int32_t>(series->entries.size())) {
          out += std::to_string(series->entries[row.frame].value);
        }
      }
      if (row.mark) {
        out += ',' + std::to_string(row.mark->code) + ',' + std::to_string(row.mark->value) + '\n';
      } else {
        // Two empty fields stand in for mark and markValue.
        out += ",,\n";
      }
    }
  }
  return out;
}
