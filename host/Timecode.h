// Times as people write them: seconds ("12.5") or hours, minutes and seconds
// ("00:01:02.500"), and the 100-ns units the filter exchanges.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

constexpr int64_t kUnitsPerSecond = 10'000'000;

// "HH:MM:SS.mmm", rounded to the millisecond; negative times are written as 0.
std::string FormatTimecode(double seconds);

// Seconds from "S", "S.fff" or "H:MM:SS[.fff]"; nothing for anything else or a negative
// time.
std::optional<double> ParseTime(std::string_view text);

// Seconds to 100-ns units, rounded to the nearest unit.
int64_t SecondsToUnits(double seconds);

// The frame at a time, counted at a frame rate: the nearest whole frame.
int64_t SecondsToFrames(double seconds, double rate);

// An editor's non-drop-frame timecode "HH:MM:SS:FF" of a frame count: seconds of
// timecodeRate frames each, the nearest whole rate to the clip's (30 for 29.97 frames/s).
std::string FormatFrameTimecode(int64_t frames, int timecodeRate);

// The whole frame rate such timecodes count in.
int TimecodeRate(double rate);
