// lumetra's file source on media of any bytes held in memory: demuxed, decoded and
// converted to YUY2 or RGB32, read as a file (seekable) or as standard input (FFmpeg's
// custom I/O over a stream read once), and delivered to a sink in the platform's filter
// graph until the stream ends or fails.
//
// What must hold: the source either opens with a reason for refusing or delivers samples
// each holding one whole picture of the connected type, in order of their times, and the
// run ends in completion or a reported failure.
//
// The process runs on one processor, so that the decoder starts no threads of its own; a
// picture of more than 1920 x 1088 is not played, and the graph is stopped once the sink
// has 16 samples, as a host stops it midway.
//
// Input: the picture format (YUY2, RGB32 top-down or bottom-up) and the way in (one byte),
// then the media's bytes.
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tarnwick/PixelFormat.h"
#include "filter/base/FilterGraph.h"
#include "fuzz/FuzzCheck.h"
#include "host/FfmpegLog.h"
#include "host/FfmpegSource.h"
#include "host/StandardInput.h"
#include "platform/ComPtr.h"
#include "platform/MediaGuids.h"
#include "tests/support/TestFilters.h"

namespace {

constexpr int64_t kLargestPicture = 1920 * 1088;
constexpr std::size_t kSamplesTaken = 16;

// The media as a file of memory: its path, or the process's standard input for as long as
// it lives.
class MemoryFile {
 public:
  MemoryFile(const uint8_t* data, std::size_t size, bool asStandardInput) {
    fd_ = memfd_create("media", 0);
    FUZZ_CHECK(fd_ >= 0);
    for (std::size_t done = 0; done < size;) {
      const ssize_t n = write(fd_, data + done, size - done);
      FUZZ_CHECK(n > 0);
      done += static_cast<std::size_t>(n);
    }
    FUZZ_CHECK(lseek(fd_, 0, SEEK_SET) == 0);
    if (asStandardInput) {
      savedInput_ = dup(0);
      FUZZ_CHECK(savedInput_ >= 0 && dup2(fd_, 0) == 0);
      path_ = kStandardInput;
    } else {
      path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
  }
  ~MemoryFile() {
    if (savedInput_ >= 0) {
      dup2(savedInput_, 0);
      close(savedInput_);
    }
    close(fd_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  const std::string& Path() const { return path_; }

 private:
  int fd_ = -1;
  int savedInput_ = -1;
  std::string path_;
};

// Frames of a picture of the connected type, as the source delivers them.
LONG PictureBytes(const CFfmpegSource& source) {
  return static_cast<LONG>(source.Width()) * source.Height() * (source.Format().fourcc == kFourccYuy2 ? 2 : 4);
}

std::size_t Taken(testsupport::CSinkFilter& sink) {
  const CAutoLock hold(&sink.receiveLock);
  return sink.samples.size();
}

void Play(CFfmpegSource* source) {
  const ComPtr<CFilterGraph> graph = ComPtr<CFilterGraph>::Adopt(CFilterGraph::Create());
  FUZZ_CHECK(graph);
  testsupport::CSinkFilter* sink = new testsupport::CSinkFilter(GUID_NULL);
  const ComPtr<IBaseFilter> keep(sink);
  FUZZ_CHECK(graph->AddFilter(source, u"source") == S_OK && graph->AddFilter(sink, u"sink") == S_OK);
  if (FAILED(graph->ConnectDirect(source->OutputPin(), &sink->pin, nullptr))) return;
  if (SUCCEEDED(graph->Run())) {
    LONG event = 0;
    while (graph->WaitForCompletion(10, &event) == E_ABORT && Taken(*sink) < kSamplesTaken) {
    }
  }
  graph->Stop();

  const CMediaType& type = sink->pin.CurrentMediaType();
  FUZZ_CHECK(type.lSampleSize == static_cast<ULONG>(PictureBytes(*source)));
  REFERENCE_TIME previous = INT64_MIN;
  for (const testsupport::Received& sample : sink->samples) {
    FUZZ_CHECK(static_cast<LONG>(sample.data.size()) == PictureBytes(*source));
    if (sample.timed == S_OK) {
      FUZZ_CHECK(sample.start >= previous);
      previous = sample.start;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // As lumetra runs without --verbose: FFmpeg's own messages are dropped.
  RouteFfmpegLog(false);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu() >= 0 ? sched_getcpu() : 0, &one);
  sched_setaffinity(0, sizeof one, &one);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const uint8_t way = data[0];
  const PictureFormat format = way % 3 == 0 ? PictureFormat(kFourccYuy2) : PictureFormat(kFourccRgb32, way % 3 == 2);
  const MemoryFile media(data + 1, size - 1, (way & 0x80) != 0);
  std::string error;
  CFfmpegSource* opened = CFfmpegSource::Create(media.Path(), format, 1, error);
  FUZZ_CHECK((opened == nullptr) != error.empty());
  if (opened == nullptr) return 0;
  const ComPtr<CFfmpegSource> source = ComPtr<CFfmpegSource>::Adopt(opened);
  if (int64_t{source->Width()} * source->Height() <= kLargestPicture) Play(source.Get());
  return 0;
}
