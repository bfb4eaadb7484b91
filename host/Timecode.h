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
