#include "host/StandardInput.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <unistd.h>

#include <cerrno>

namespace {

constexpr int kBufferSize = 64 * 1024;

int ReadStandardInput(void*, uint8_t* buffer, int size) {
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, buffer, static_cast<size_t>(size));
    if (got > 0) return static_cast<int>(got);
    if (got == 0) return AVERROR_EOF;
    if (errno != EINTR) return AVERROR(errno);
  }
}

}  // namespace

AVIOContext* OpenStandardInput() {
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
  if (buffer == nullptr) return nullptr;
  // No seek function: the demuxers then read it as the stream it is.
  AVIOContext* input =
      avio_alloc_context(buffer, kBufferSize, 0, nullptr, ReadStandardInput, nullptr, nullptr);
  if (input == nullptr) av_free(buffer);
  return input;
}

void CloseStandardInput(AVIOContext*& input) {
  if (input == nullptr) return;
  // The buffer may have been replaced by FFmpeg meanwhile; the context holds the current one.
  av_freep(&input->buffer);
  avio_context_free(&input);
}
