#include "fuzz/MediaSamplesScript.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "tarnwick/ResultModel.h"
#include "filter/VideoTypes.h"
#include "filter/base/MediaType.h"
#include "filter/AnalysisFilter.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/ResultChecks.h"
#include "fuzz/WorkBudget.h"
#include "platform/MediaGuids.h"
#include "platform/VideoFormats.h"
#include "tests/support/AnalysisGraph.h"
#include "tests/support/PictureFill.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/TestSample.h"

namespace {

using Graph = testsupport::AnalysisGraph;
using testsupport::FillFromPattern;
using testsupport::CRecordingSink;
using testsupport::CTestSample;

// Samples larger than this are not made; the filter refuses a picture its sample cannot hold.
constexpr std::size_t kLargestSample = 8 << 20;
// 1024 x 1024 pictures, which the filter halves.
constexpr int64_t kLargestWorkingPicture = 512 * 512;

GUID TakeGuid(FuzzInput& in) { return in.Take<GUID>(); }

GUID MajorType(FuzzInput& in) { return in.Take<uint8_t>() % 4 != 3 ? MEDIATYPE_Video : TakeGuid(in); }

GUID Subtype(FuzzInput& in) {
  switch (in.Take<uint8_t>() % 6) {
    case 0:
    case 1:
      return MEDIASUBTYPE_YUY2;
    case 2:
    case 3:
      return MEDIASUBTYPE_RGB32;
    case 4:
      return MEDIASUBTYPE_RGB24;
    default:
      return TakeGuid(in);
  }
}

// Small sizes most of the time, so that pictures connect and samples can hold them: up to
// 1024 as they are, anything else folded into -64..64; any 32-bit value now and then.
LONG Dimension(FuzzInput& in, bool raw) {
  if (raw) return in.Take<int32_t>();
  const int16_t size = in.Take<int16_t>();
  return size >= -1024 && size <= 1024 ? size : size % 65;
}

// Writes plausible picture fields over a format block whose bitmap header lies at offset.
void ShapeFormat(FuzzInput& in, std::span<uint8_t> block, std::size_t headerOffset) {
  const bool raw = in.Take<uint8_t>() % 8 == 0;
  RECT source{};
  if (in.TakeBool()) source = {Dimension(in, raw) % 64, Dimension(in, raw) % 64, Dimension(in, raw), Dimension(in, raw)};
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = Dimension(in, raw);
  header.biHeight = Dimension(in, raw);
  header.biPlanes = 1;
  static constexpr WORD bitCounts[] = {16, 32, 24, 0, 12, 8, 1};
  const uint8_t bits = in.Take<uint8_t>();
  header.biBitCount = bits < 7 * 32 ? bitCounts[bits % 7] : in.Take<WORD>();
  header.biCompression = in.TakeBool() ? BI_RGB : in.Take<DWORD>();
  const auto put = [&](std::size_t offset, const auto& value) {
    if (offset + sizeof value <= block.size()) std::memcpy(block.data() + offset, &value, sizeof value);
  };
  put(0, source);
  put(headerOffset, header);
}

// A media type built from the input, in task memory as types cross interfaces; its format
// block is task memory of exactly cbFormat bytes. Freed with DeleteMediaType.
AM_MEDIA_TYPE* TakeMediaType(FuzzInput& in) {
  auto* type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (type == nullptr) return nullptr;
  *type = AM_MEDIA_TYPE{};
  type->majortype = MajorType(in);
  type->subtype = Subtype(in);
  const uint8_t format = in.Take<uint8_t>() % 5;
  type->formattype = format <= 1   ? FORMAT_VideoInfo
                     : format == 2 ? FORMAT_VideoInfo2
                     : format == 3 ? FORMAT_None
                                   : TakeGuid(in);
  type->bFixedSizeSamples = in.TakeBool();
  type->bTemporalCompression = in.TakeBool();
  type->lSampleSize = in.Take<uint8_t>() % 4 == 0 ? in.Take<ULONG>() : 0;

  const bool second = format == 2;
  const std::size_t natural = second ? sizeof(VIDEOINFOHEADER2) : sizeof(VIDEOINFOHEADER);
  const std::size_t headerOffset = second ? offsetof(VIDEOINFOHEADER2, bmiHeader) : offsetof(VIDEOINFOHEADER, bmiHeader);
  const uint8_t length = in.Take<uint8_t>() % 4;
  type->cbFormat = length <= 1 ? static_cast<ULONG>(natural) : length == 2 ? in.Take<uint8_t>() : 0;
  // A block of no length may still come with a pointer.
  if (type->cbFormat != 0 || in.TakeBool()) {
    type->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(std::max<ULONG>(type->cbFormat, 1)));
    if (type->pbFormat == nullptr) type->cbFormat = 0;
  }
  if (type->pbFormat != nullptr && type->cbFormat != 0) {
    const std::span<uint8_t> block(type->pbFormat, type->cbFormat);
    const std::span<const uint8_t> bytes = in.TakeBytes(block.size());
    std::fill(block.begin(), block.end(), uint8_t{0});
    std::copy(bytes.begin(), bytes.end(), block.begin());
    if (in.Take<uint8_t>() % 4 != 0) ShapeFormat(in, block, headerOffset);
  }
  return type;
}

// The bytes a top-down picture of the type needs, as an upstream would size it.
std::size_t PictureSize(const AM_MEDIA_TYPE& type) {
  if (type.pbFormat == nullptr) return 0;
  const std::size_t offset = type.formattype == FORMAT_VideoInfo2 ? offsetof(VIDEOINFOHEADER2, bmiHeader)
                                                                  : offsetof(VIDEOINFOHEADER, bmiHeader);
  if (type.cbFormat < offset + sizeof(BITMAPINFOHEADER)) return 0;
  BITMAPINFOHEADER header;
  std::memcpy(&header, type.pbFormat + offset, sizeof header);
  const int64_t row = (int64_t{header.biWidth} * header.biBitCount + 7) / 8;
  const int64_t rows = std::llabs(header.biHeight);
  if (row <= 0 || rows == 0) return 0;
  return rows > static_cast<int64_t>(kLargestSample) / row ? kLargestSample : static_cast<std::size_t>(row * rows);
}

// A picture the filter accepts costs the engine's working buffers at connection: one that
// the engine would work on at more than kLargestWorkingPicture pixels is not connected,
// which keeps an input to a few milliseconds. Every type the filter refuses is still offered.
void ConnectInput(Graph& graph, const AM_MEDIA_TYPE& type, const ScriptMode& mode) {
  if (CheckVideoType(type) == S_OK) {
    FrameGeometry geometry;
    ReadInputGeometry(type, geometry);
    if (int64_t{geometry.WorkingWidth()} * geometry.WorkingHeight() > kLargestWorkingPicture) return;
  }
  HRESULT offered = S_OK;
  {
    const HarnessWork harness(mode);
    offered = graph.Offer(type);
  }
  if (SUCCEEDED(offered)) graph.ConnectInput();
}

void Samples(Graph& graph, FuzzInput& in, WorkBudget& budget, const ScriptMode& mode) {
  const int count = 1 + in.Take<uint8_t>() % 8;
  // The first sample may announce a new type; the samples are sized for the type in force.
  AM_MEDIA_TYPE* announced = nullptr;
  if (in.Take<uint8_t>() % 8 == 0) {
    const HarnessWork harness(mode);
    announced = TakeMediaType(in);
  }
  const std::vector<CMediaType>& offered = graph.source->pin.offered;
  const CMediaType none;
  const AM_MEDIA_TYPE* inForce = announced;
  if (inForce == nullptr) inForce = offered.empty() ? &none : &offered.front();
  const std::size_t expected = PictureSize(*inForce);
  std::size_t size = expected;
  switch (in.Take<uint8_t>() % 4) {
    case 0:
    case 1:
      break;
    case 2:
      size = static_cast<std::size_t>(std::max<int64_t>(0, static_cast<int64_t>(expected) + in.Take<int8_t>()));
      break;
    default:
      size = in.Take<uint16_t>();
  }
  uint8_t level = in.Take<uint8_t>();
  const uint8_t step = in.Take<uint8_t>();
  const std::span<const uint8_t> pattern = in.TakeBytes(in.Take<uint8_t>() % 17);
  const LONG shortBy = in.Take<uint8_t>() % 4 == 0 ? in.Take<uint16_t>() : 0;
  const bool pointerFails = in.Take<uint8_t>() == 0xFF;
  REFERENCE_TIME time = in.Take<int32_t>();

  for (int i = 0; i < count && budget.Take(size); ++i) {
    std::optional<CTestSample> sample;
    {
      const HarnessWork harness(mode);
      sample.emplace(size);
      if (i == 0 && announced != nullptr) sample->SetMediaType(announced);
    }
    FillFromPattern(sample->bytes, level, pattern);
    sample->actual = static_cast<LONG>(std::max<int64_t>(0, static_cast<int64_t>(size) - shortBy));
    sample->pointerFails = pointerFails;
    sample->sync = true;
    sample->time = std::pair{time, time + 400000};
    graph.Receive(&*sample);
    level = static_cast<uint8_t>(level + step);
    time += 400000;
  }
  DeleteMediaType(announced);
}

// Frames that arrive after a segment is finished are ignored, so once finished a segment
// with frames stays whole.
void Finish(IAnalysisControl& control, const ScriptMode& mode) {
  control.Finish();
  AnalysisResult* segment = nullptr;
  control.GetResult(&segment);
  if (segment != nullptr && segment->frameCount > 0) CheckFinished(*segment, mode.allChecks);
}

// With allocations failing, making the filter itself may fail, and must say so.
void CreateFilter() {
  HRESULT hr = S_OK;
  CUnknown* filter = CAnalysisFilter::CreateInstance(nullptr, &hr);
  FUZZ_CHECK((filter == nullptr) == (hr == E_OUTOFMEMORY));
  if (filter == nullptr) return;
  filter->NonDelegatingAddRef();
  filter->NonDelegatingRelease();
}

}  // namespace

void RunMediaSamplesScript(FuzzInput& in, const ScriptMode& mode) {
  if (!mode.allChecks) CreateFilter();
  std::optional<Graph> made;
  {
    const HarnessWork harness(mode);
    made.emplace(Graph::Feed::kReceived);
  }
  Graph& graph = *made;
  FUZZ_CHECK(graph.Created());
  IAnalysisControl* control = graph.control;
  CRecordingSink sink;
  control->SetSink(&sink, 1);
  control->BeginSegment(0, 100000000);
  WorkBudget budget(32, 1 << 20);

  AM_MEDIA_TYPE* type = nullptr;
  {
    const HarnessWork harness(mode);
    type = TakeMediaType(in);
  }
  if (type != nullptr) ConnectInput(graph, *type, mode);
  DeleteMediaType(type);
  graph.ConnectOutput();
  graph.Run();

  while (!in.Empty()) {
    switch (in.Take<uint8_t>() % 10) {
      case 0: {
        AM_MEDIA_TYPE* next = nullptr;
        {
          const HarnessWork harness(mode);
          next = TakeMediaType(in);
        }
        if (next != nullptr) ConnectInput(graph, *next, mode);
        DeleteMediaType(next);
        break;
      }
      case 1:
        graph.ConnectOutput();
        break;
      case 2:
        graph.Run();
        break;
      case 3:
      case 4:
      case 5:
        Samples(graph, in, budget, mode);
        break;
      case 6:
        graph.Stop();
        break;
      case 7: {
        const BYTE preview = in.Take<uint8_t>() & 1;
        control->SetOptions(&preview, 1);
        break;
      }
      case 8:
        switch (in.Take<uint8_t>() % 3) {
          case 0:
            control->BeginSegment(in.Take<int32_t>(), in.Take<int32_t>());
            break;
          case 1:
            graph.filter->InputPin()->NewSegment(0, in.Take<int32_t>(), 1.0);
            break;
          default:
            Finish(*control, mode);
        }
        break;
      case 9:
        graph.filter->InputPin()->BeginFlush();
        graph.filter->InputPin()->EndFlush();
        break;
    }
  }

  graph.Stop();
  Finish(*control, mode);
  control->ExportResults();
  ResultStore* store = nullptr;
  control->GetResultStore(&store);
  CheckCounts(*store);
  if (mode.allChecks) CheckExported(*store, 1, sink.calls);
}
