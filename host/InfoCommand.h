// "lumetra info INPUT": what a video file holds, before analysing it.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

// The stream length the platform's media detector reports for the file's video stream,
// in seconds; nothing when it cannot tell.
std::optional<double> DetectedVideoLength(const std::string& path);

// Exit status 0, or 2 with one line on err for an input that cannot be used.
int RunInfo(const std::string& path, std::ostream& out, std::ostream& err);
