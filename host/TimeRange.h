// A time range of the input, written START-END, each end in seconds or as a timecode.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

struct TimeRange {
  int64_t start;  // 100-ns units
  int64_t stop;
};

// The range between two times in seconds; nothing unless both are times (finite, not
// negative) and the end lies after the start.
std::optional<TimeRange> TimeRangeOf(double start, double stop);

// Nothing unless both ends parse and make a range.
std::optional<TimeRange> ParseTimeRange(std::string_view text);
