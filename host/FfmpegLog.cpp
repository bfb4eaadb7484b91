#include "host/FfmpegLog.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Up to FFmpeg's informational messages; its verbose and debug levels are for its developers.
constexpr int kShownLevel = AV_LOG_INFO;

void Show(void* context, int level, const char* format, va_list arguments) {
  if (level > kShownLevel) return;
  // Whether the next piece starts a line, and so gets the "[decoder @ address]" prefix;
  // each thread assembles its own lines.
  thread_local int startsLine = 1;
  char line[1024];
  const int length =
      av_log_format_line2(context, level, format, arguments, line, sizeof line, &startsLine);
  if (length <= 0) return;
  // One write per piece, so that pieces of different threads do not mix within a line.
  std::fwrite(line, 1, std::strlen(line), stderr);
}

void Drop(void*, int, const char*, va_list) {}

}  // namespace

void RouteFfmpegLog(bool verbose) { av_log_set_callback(verbose ? Show : Drop); }
