#include "host/StreamWarnings.h"

#include "host/Timecode.h"

namespace {

// Containers state their length loosely (audio that runs on, rounding), but not by this much.
constexpr int64_t kShortfall = kUnitsPerSecond;

std::string Timecode(int64_t units) {
  return FormatTimecode(static_cast<double>(units) / kUnitsPerSecond);
}

}  // namespace

std::string NoFrameReason(const VideoDecoder& decoder, bool ranges) {
  const std::string reason = "no frame could be decoded";
  if (ranges) return reason + " in the ranges asked for";
  // What a container keeps at its end (an MP4 file's index) is out of reach of a stream.
  if (!decoder.Seekable()) {
    return reason + " (read without seeking, a file whose index is at its end cannot be read)";
  }
  return reason;
}

std::vector<std::string> StreamWarnings(const VideoDecoder& decoder, int64_t end, bool toEnd) {
  std::vector<std::string> warnings;
  if (decoder.DecodeErrors() > 0) {
    warnings.push_back("warning: " + std::to_string(decoder.DecodeErrors()) +
                       " decode errors, the first at " + Timecode(decoder.FirstErrorTime()) +
                       "; the analysis went on");
  }
  const int64_t stated = decoder.Info().duration;
  if (decoder.ReadFailed() || (toEnd && stated > 0 && end < stated - kShortfall)) {
    warnings.push_back("warning: the stream ends early, at " + Timecode(end) +
                       (stated > 0 ? " of " + Timecode(stated) : std::string()) +
                       "; the analysis covers what is there");
  }
  return warnings;
}
