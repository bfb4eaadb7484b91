/*
 * Turns a pair of times, as numbers or as START-END text, into a range in 100-ns units. The text
 * form splits at the dash, parses both ends and leaves the checks on the values to TimeRangeOf.
 */
#include "host/TimeRange.h"

#include <cmath>

#include "host/Timecode.h"

std::optional<TimeRange> TimeRangeOf(double start, double stop) {
  if (!std::isfinite(start) || !std::isfinite(stop) || start < 0.0) return std::nullopt;
  const TimeRange range{SecondsToUnits(start), SecondsToUnits(stop)};
  // Compared after rounding, so 1.00000001 to 1.00000002 is refused: both ends become 10,000,000.
  if (range.stop <= range.start) return std::nullopt;
  return range;
}

std::optional<TimeRange> ParseTimeRange(std::string_view text) {
  // Times are never negative, so the one '-' separates the ends.
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos || text.find('-', dash + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  const auto start = ParseTime(text.substr(0, dash));
  const auto stop = ParseTime(text.substr(dash + 1));
  if (!start || !stop) return std::nullopt;
  return TimeRangeOf(*start, *stop);
}
