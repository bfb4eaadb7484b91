/*
 * Converts between seconds, timecode text, 100-ns units and frame counts. Parsing is strict and
 * gives nothing unless the whole text fits, while formatting raises negative input to 0.
 */
#include "host/Timecode.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

std::string FormatTimecode(double seconds) {
  // Rounds once, before the split, so that the carry reaches every field: 59.9996 seconds becomes
  // 60000 ms and prints 00:01:00.000. NaN fails the comparison and prints as 0.
  const long long total = seconds > 0.0 ? std::llround(seconds * 1000.0) : 0;
  const long long ms = total % 1000;
  const long long s = total / 1000 % 60;
  const long long m = total / 60000 % 60;
  // Hours do not wrap at 24, and from 100 on the field grows wider.
  const long long h = total / 3600000;
  char text[48];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", h, m, s, ms);
  return text;
}

namespace {

// A plain non-negative decimal number, digits with an optional fraction.
std::optional<double> ParseDecimal(std::string_view text) {
  // Requiring a leading digit rules out signs, ".5", "inf" and "nan", some of which from_chars
  // would accept.
  if (text.empty() || !(text.front() >= '0' && text.front() <= '9')) return std::nullopt;
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value,
                                            std::chars_format::fixed);
  // The end check refuses text with anything left over, such as "12.5s".
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// Whole minutes or hours: digits only.
std::optional<int> ParseWhole(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> ParseTime(std::string_view text) {
  const std::size_t first = text.find(':');
  // Without a colon the text is plain seconds, which may be 60 or more.
  if (first == std::string_view::npos) return ParseDecimal(text);
  const std::size_t second = text.find(':', first + 1);
  if (second == std::string_view::npos || text.find(':', second + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  const auto hours = ParseWhole(text.substr(0, first));
  const auto minutes = ParseWhole(text.substr(first + 1, second - first - 1));
  const std::string_view secondsText = text.substr(second + 1);
  const auto seconds = ParseDecimal(secondsText);
  // Minutes and whole seconds take two digits each, as in a timecode.
  const std::size_t wholeSeconds = std::min(secondsText.find('.'), secondsText.size());
  // A distance of 3 between the colons means two characters of minutes. "1:02:03.5" passes and
  // gives 3600 + 120 + 3.5 = 3723.5, while "1:2:03" is refused.
  if (!hours || !minutes || !seconds || second - first != 3 || wholeSeconds != 2 ||
      *minutes > 59 || *seconds >= 60.0) {
    return std::nullopt;
  }
  return *hours * 3600.0 + *minutes * 60.0 + *seconds;
}

int64_t SecondsToUnits(double seconds) {
  return static_cast<int64_t>(std::llround(seconds * static_cast<double>(kUnitsPerSecond)));
}

// 2 seconds at 29.97 frames/s is 59.94, which gives frame 60.
int64_t SecondsToFrames(double seconds, double rate) {
  return static_cast<int64_t>(std::llround(seconds * rate));
}

// timecodeRate must not be 0, which TimecodeRate ensures. At 30, frame 1801 is 60 seconds and 1
// frame: 00:01:00:01.
std::string FormatFrameTimecode(int64_t frames, int timecodeRate) {
  const long long total = std::max<int64_t>(frames, 0);
  const long long seconds = total / timecodeRate;
  char text[48];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                seconds % 60, total % timecodeRate);
  return text;
}

// Rates below 0.5 would round to 0 and are raised to 1.
int TimecodeRate(double rate) { return std::max(1, static_cast<int>(std::lround(rate))); }
