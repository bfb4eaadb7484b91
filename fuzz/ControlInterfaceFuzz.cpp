// The control interface as a host drives it, with arbitrary arguments: 48-byte parameter
// blocks, paths of any UTF-16 code units and lengths (null among them), durations and
// frame rates of any value, option buffers of any size, segments of any times, a sink or
// none, in any order with frames streaming through a connected filter, Finish and
// ExportResults. Every buffer handed over is exactly as long as its argument says. The
// results must stay whole, a new output file must reset them, and no output file may ever
// receive a byte.
//
// Paths name files in a scratch folder of the process, /tmp/tarnwick-control-fuzz-<pid>/
// (38 characters), or in a folder of it that does not exist; the separator never comes
// from the input, so nothing outside it is touched.
//
// Input: the picture type (YUY2 or RGB32, width and height), then operations, each an
// opcode byte and its operands.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tarnwick/AnalysisParams.h"
#include "tarnwick/ResultModel.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/ResultChecks.h"
#include "fuzz/WorkBudget.h"
#include "platform/MediaGuids.h"
#include "tests/support/AnalysisGraph.h"
#include "tests/support/PictureFill.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/TestSample.h"
#include "tests/support/VideoType.h"

namespace {

namespace fs = std::filesystem;
using Graph = testsupport::AnalysisGraph;
using testsupport::FillFromPattern;
using testsupport::CRecordingSink;
using testsupport::CTestSample;
using testsupport::VideoType;

// The file the source operations may name: its bytes come from the input.
constexpr char16_t kSourceName[] = u"source";

// Made on first use, removed with everything in it when the process ends. Its path has the
// same length in every process, so that an input meets the same length limits each time.
class Scratch {
 public:
  Scratch() {
    char name[64];
    std::snprintf(name, sizeof name, "/tmp/tarnwick-control-fuzz-%010d", static_cast<int>(getpid()));
    path_ = name;
    fs::create_directories(path_);
  }
  ~Scratch() {
    std::error_code error;
    fs::remove_all(path_, error);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

const fs::path& ScratchFolder() {
  static const Scratch scratch;
  return scratch.Path();
}

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A path as the host passes it: null, or code units ending in one terminator, in memory of
// exactly that length.
struct WidePath {
  bool null = false;
  std::vector<WCHAR> units;
  LPCWSTR get() const { return null ? nullptr : units.data(); }
};

WidePath TakePath(FuzzInput& in) {
  WidePath path;
  const uint8_t kind = in.Take<uint8_t>() % 8;
  if (kind == 0) {
    path.null = true;
    return path;
  }
  std::u16string text = Wide(ScratchFolder().string()) + (kind == 1 ? u"/missing/" : u"/");
  if (kind == 2) {
    text += kSourceName;
  } else {
    // Mostly bytes, now and then any code unit (a lone surrogate, a terminator, ...).
    const int length = in.Take<uint16_t>() % 320;
    for (int i = 0; i < length; ++i) {
      const uint8_t byte = in.Take<uint8_t>();
      char16_t unit = byte == 0xFF ? in.Take<char16_t>() : byte;
      if (unit == u'/') unit = u'_';
      text += unit;
    }
  }
  path.units.assign(text.begin(), text.end());
  path.units.push_back(0);
  return path;
}

double TakeDuration(FuzzInput& in) { return in.Take<uint8_t>() % 4 == 0 ? 0.0 : in.Take<double>(); }

void WriteSource(FuzzInput& in) {
  const std::span<const uint8_t> bytes = in.TakeBytes(in.Take<uint16_t>() % 1024);
  std::ofstream(ScratchFolder() / fs::path(kSourceName), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Top-down pictures.
VideoType TakePictureType(FuzzInput& in) {
  const bool rgb = in.TakeBool();
  const LONG width = 2 * (1 + in.Take<uint8_t>() % 64);
  const LONG height = 1 + in.Take<uint8_t>() % 96;
  return rgb ? VideoType(MEDIASUBTYPE_RGB32, width, -height, 32) : VideoType(MEDIASUBTYPE_YUY2, width, -height, 16);
}

void Frames(Graph& graph, std::size_t pictureBytes, FuzzInput& in, REFERENCE_TIME& time, WorkBudget& budget) {
  const int count = 1 + in.Take<uint8_t>() % 32;
  uint8_t level = in.Take<uint8_t>();
  const uint8_t step = in.Take<uint8_t>();
  const std::span<const uint8_t> pattern = in.TakeBytes(in.Take<uint8_t>() % 17);
  for (int i = 0; i < count && budget.Take(pictureBytes); ++i) {
    CTestSample sample(pictureBytes);
    FillFromPattern(sample.bytes, level, pattern);
    sample.sync = true;
    sample.time = std::pair{time, time + 400000};
    time += 400000;
    graph.Receive(&sample);
    level = static_cast<uint8_t>(level + step);
  }
}

// The options block in a buffer of exactly size bytes (none for size 0).
void Options(IAnalysisControl& control, FuzzInput& in) {
  const std::size_t size = in.Take<uint8_t>() % 5;
  std::unique_ptr<BYTE[]> buffer(size != 0 ? new BYTE[size] : nullptr);
  if (in.TakeBool()) {
    control.GetOptions(buffer.get(), static_cast<ULONG>(size));
  } else {
    const std::span<const uint8_t> bytes = in.TakeBytes(size);
    if (buffer) std::memcpy(buffer.get(), bytes.data(), bytes.size());
    control.SetOptions(buffer.get(), static_cast<ULONG>(size));
  }
}

void Finish(IAnalysisControl& control) {
  control.Finish();
  AnalysisResult* segment = nullptr;
  control.GetResult(&segment);
  if (segment != nullptr && segment->frameCount > 0) CheckFinished(*segment);
}

// The export reaches the sink while it is set, whole, and not once it is unset.
void ExportResults(IAnalysisControl& control, CRecordingSink& sink, bool sinkSet, DWORD cookie) {
  control.ExportResults();
  ResultStore* store = nullptr;
  control.GetResultStore(&store);
  if (sinkSet) CheckExported(*store, cookie, sink.calls);
  FUZZ_CHECK(sinkSet || sink.calls.empty());
  sink.calls.clear();
}

void CheckOutputFilesEmpty() {
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(ScratchFolder(), error)) {
    if (entry.is_regular_file() && entry.path().filename() != fs::path(kSourceName)) {
      FUZZ_CHECK(entry.file_size() == 0);
    }
  }
}

void ClearScratchFolder() {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(ScratchFolder(), error)) fs::remove_all(entry.path(), error);
}

void Drive(Graph& graph, FuzzInput& in) {
  IAnalysisControl& control = *graph.control;
  const VideoType type = TakePictureType(in);
  graph.ConnectInput(type.type);
  graph.ConnectOutput();
  graph.Run();
  const std::size_t pictureBytes = type.type.lSampleSize;

  CRecordingSink sink;
  bool sinkSet = false;
  DWORD cookie = 0;
  REFERENCE_TIME time = 0;
  WorkBudget budget(64, 1 << 20);
  while (!in.Empty()) {
    switch (in.Take<uint8_t>() % 16) {
      case 0: {
        const WidePath path = TakePath(in);
        control.SetSourceFile(path.get(), TakeDuration(in));
        break;
      }
      case 1:
        control.SetFrameRate(in.Take<float>());
        break;
      case 2: {
        const std::unique_ptr<WCHAR[]> buffer(new WCHAR[kSourcePathCapacity]);
        if (control.GetSourceFile(buffer.get()) == S_OK) {
          FUZZ_CHECK(std::char_traits<char16_t>::find(buffer.get(), kSourcePathCapacity, 0) != nullptr);
        }
        break;
      }
      case 3: {
        const WidePath path = TakePath(in);
        if (control.SetOutputFile(path.get()) == S_OK) {
          ResultStore* store = nullptr;
          control.GetResultStore(&store);
          FUZZ_CHECK(store->segmentCount == 0);
        }
        break;
      }
      case 4:
        ExportResults(control, sink, sinkSet, cookie);
        break;
      case 5: {
        const auto start = in.Take<int64_t>();
        control.BeginSegment(start, in.Take<int64_t>());
        break;
      }
      case 6: {
        AnalysisResult* segment = nullptr;
        ResultStore* store = nullptr;
        control.GetResult(&segment);
        control.GetResultStore(&store);
        FUZZ_CHECK(segment == nullptr || (segment >= store->segments.begin() && segment < store->segments.end()));
        break;
      }
      case 7:
        Finish(control);
        break;
      case 8: {
        const std::unique_ptr<AnalysisParams> params(new AnalysisParams);
        const std::span<const uint8_t> bytes = in.TakeBytes(sizeof(AnalysisParams));
        if (!bytes.empty()) std::memcpy(params.get(), bytes.data(), bytes.size());
        control.SetParameters(in.Take<uint8_t>() == 0xFF ? nullptr : params.get());
        break;
      }
      case 9: {
        REFERENCE_TIME position = 0;
        control.GetPosition(&position);
        break;
      }
      case 10:
        sinkSet = in.TakeBool();
        cookie = in.Take<DWORD>();
        control.SetSink(sinkSet ? &sink : nullptr, cookie);
        break;
      case 11:
        Options(control, in);
        break;
      case 12:
        WriteSource(in);
        break;
      default:
        Frames(graph, pictureBytes, in, time, budget);
    }
  }
  graph.Stop();
  Finish(control);
  ExportResults(control, sink, sinkSet, cookie);
  ResultStore* store = nullptr;
  control.GetResultStore(&store);
  CheckCounts(*store);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  {
    Graph graph(Graph::Feed::kReceived);
    FUZZ_CHECK(graph.Created());
    Drive(graph, in);
  }
  // The filter is gone, and with it every output file it held open.
  CheckOutputFilesEmpty();
  ClearScratchFolder();
  return 0;
}
