/*
 * Prints a short description of a file from two sources: the decoder gives the picture size, rate
 * and codec, and the platform's media detector is preferred for the length. The decoder is opened
 * first, so an unusable input ends the command before anything is written to out.
 */
#include "host/InfoCommand.h"

#include <cstdio>
#include <ostream>

#include "host/StandardInput.h"
#include "host/Timecode.h"
#include "host/VideoDecoder.h"
#include "host/WideText.h"
#include "platform/ComPtr.h"
#include "platform/MediaDet.h"
#include "platform/MediaGuids.h"

// COM must be initialised on the calling thread, otherwise creating the detector fails and the
// result is empty.
std::optional<double> DetectedVideoLength(const std::string& path) {
  ComPtr<IMediaDet> detector;
  if (FAILED(CoCreateInstance(CLSID_MediaDet, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaDet,
                              detector.PutVoid()))) {
    return std::nullopt;
  }
  std::u16string name = ToWide(path);
  std::optional<double> length;
  LONG streams = 0;
  if (SUCCEEDED(detector->put_Filename(name.data())) &&
      SUCCEEDED(detector->get_OutputStreams(&streams))) {
    // Type and length refer to the stream selected last, so selecting comes first. The loop ends
    // at the first video stream that yields a length; one that fails is passed over.
    for (LONG i = 0; i < streams && !length; ++i) {
      GUID type{};
      double seconds = 0.0;
      if (SUCCEEDED(detector->put_CurrentStream(i)) && SUCCEEDED(detector->get_StreamType(&type)) &&
          type == MEDIATYPE_Video && SUCCEEDED(detector->get_StreamLength(&seconds))) {
        length = seconds;
      }
    }
  }
  return length;
}

int RunInfo(const std::string& path, std::ostream& out, std::ostream& err) {
  VideoDecoder decoder;
  if (!decoder.Open(path, 1)) {
    err << "lumetra: " << path << ": " << decoder.Error() << '\n';
    return 2;
  }
  const VideoStreamInfo& info = decoder.Info();
  // Standard input is read once, by the decoder.
  const double seconds = (IsStandardInput(path) ? std::nullopt : DetectedVideoLength(path))
                             .value_or(static_cast<double>(info.duration) / kUnitsPerSecond);
  // Holds only lines of bounded length; the path and codec names are streamed directly.
  char line[256];
  out << path << '\n';
  // The fallback is the decoder's duration in 100-ns units: 125000000 prints as 12.500 s.
  std::snprintf(line, sizeof line, "  duration    %.3f s (%s)\n", seconds,
                FormatTimecode(seconds).c_str());
  out << line;
  std::snprintf(line, sizeof line, "  picture     %d x %d\n", info.width, info.height);
  out << line;
  if (info.frameRate > 0.0) {
    std::snprintf(line, sizeof line, "  frame rate  %.3f frames/s\n", info.frameRate);
  } else {
    std::snprintf(line, sizeof line, "  frame rate  unknown\n");
  }
  out << line;
  // A count of 0 or less is treated as unknown, and the line is left out.
  if (info.frameCount > 0) out << "  frames      " << info.frameCount << '\n';
  out << "  codec       " << info.codec << " (" << info.codecLongName << ")\n";
  return 0;
}
