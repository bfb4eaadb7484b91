/*
 * Drives the analysis filter through its DirectShow interfaces: type negotiation, buffer sizes,
 * connection, interface queries and the delivery of samples. Most tests build a Graph for one
 * input type, connect the input, then the output where samples flow, run it and push pictures from
 * its source. Results are read back through the control interface or from the samples the sink
 * recorded. Buffer negotiation is tested apart from the real allocator, with CGrantingAllocator
 * standing in and recording what it was asked for.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "filter/base/MediaType.h"
#include "platform/ComPtr.h"
#include "platform/Platform.h"
#include "tarnwick/ClassIds.h"
#include "tests/support/AnalysisGraph.h"
#include "tests/support/FailingAllocation.h"
#include "tests/support/VideoType.h"

namespace {

using Graph = testsupport::AnalysisGraph;
using testsupport::RefuseNextAllocation;
using testsupport::VideoType;

VideoType Yuy2(LONG width = 352, LONG height = 288) { return VideoType(MEDIASUBTYPE_YUY2, width, height, 16); }
VideoType Rgb32(LONG width = 352, LONG height = 288) { return VideoType(MEDIASUBTYPE_RGB32, width, height, 32); }

// Grants what it is asked for, or what the test sets.
class CGrantingAllocator final : public IMemAllocator {
 public:
  STDMETHODIMP QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The tests keep the allocator on the stack, so its reference count is constant and Release
  // deletes nothing.
  STDMETHODIMP_(ULONG) AddRef() override { return 1; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override {
    // Recorded before the grant is altered, so a test sees the filter's request and not the
    // allocator's answer.
    requested = *request;
    *actual = *request;
    // A negative setting means that the request is granted as asked; zero is a real grant of no
    // buffers.
    if (grantBuffers >= 0) actual->cBuffers = grantBuffers;
    if (grantBytes >= 0) actual->cbBuffer = grantBytes;
    return result;
  }
  STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
  STDMETHODIMP Commit() override { return E_NOTIMPL; }
  STDMETHODIMP Decommit() override { return E_NOTIMPL; }
  STDMETHODIMP GetBuffer(IMediaSample**, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP ReleaseBuffer(IMediaSample*) override { return E_NOTIMPL; }

  ALLOCATOR_PROPERTIES requested{};
  // -1 leaves the request unchanged, see SetProperties.
  LONG grantBuffers = -1;
  LONG grantBytes = -1;
  HRESULT result = S_OK;
};

TEST(AnalysisFilter, OffersItsInputTypeOnlyOnceConnected) {
  const VideoType input = Yuy2();
  Graph graph(input.type);
  CMediaType offered;
  EXPECT_EQ(graph.filter->GetMediaType(0, &offered), E_UNEXPECTED);

  ASSERT_EQ(graph.ConnectInput(), S_OK);
  EXPECT_EQ(graph.filter->GetMediaType(-1, &offered), E_INVALIDARG);
  // The end of the list is a success code, so a caller that only tests for failure would take the
  // type as filled in.
  EXPECT_EQ(graph.filter->GetMediaType(1, &offered), VFW_S_NO_MORE_ITEMS);
  EXPECT_EQ(graph.filter->GetMediaType(0, nullptr), E_POINTER);
  ASSERT_EQ(graph.filter->GetMediaType(0, &offered), S_OK);
  EXPECT_EQ(offered, CMediaType(input.type));
}

TEST(AnalysisFilter, BufferSizesNeedAllocatorPropertiesAndAConnectedInput) {
  const VideoType input = Yuy2();
  Graph graph(input.type);
  CGrantingAllocator allocator;
  ALLOCATOR_PROPERTIES request{};
  // The input is not connected here, so the first two results show that null arguments are
  // reported ahead of the missing connection.
  EXPECT_EQ(graph.filter->DecideBufferSize(nullptr, &request), E_POINTER);
  EXPECT_EQ(graph.filter->DecideBufferSize(&allocator, nullptr), E_POINTER);
  EXPECT_EQ(graph.filter->DecideBufferSize(&allocator, &request), E_UNEXPECTED);
}

struct BufferCase {
  const char* name;
  // A function, so the type is built when the test runs and not when the suite is registered.
  std::function<VideoType()> input;
  LONG grantBuffers;
  LONG grantBytes;
  HRESULT allocatorResult;
  HRESULT expected;
  LONG requestedBytes;
};

// Found by GoogleTest through the argument's type; a failure then names the case instead of
// dumping the bytes of the struct.
void PrintTo(const BufferCase& c, std::ostream* os) { *os << c.name; }

// Takes the sample size out of the type, so the filter has to work out a buffer size in another
// way.
VideoType VariableSize(VideoType type) {
  type.type.bFixedSizeSamples = FALSE;
  type.type.lSampleSize = 0;
  return type;
}

class BufferSizes : public ::testing::TestWithParam<BufferCase> {};

TEST_P(BufferSizes, AskForOneBufferOfTheInputSampleSize) {
  const BufferCase& c = GetParam();
  const VideoType input = c.input();
  Graph graph(input.type);
  ASSERT_EQ(graph.ConnectInput(), S_OK);
  CGrantingAllocator allocator;
  allocator.grantBuffers = c.grantBuffers;
  allocator.grantBytes = c.grantBytes;
  allocator.result = c.allocatorResult;
  // The count and size start at zero, so the values checked below can only come from the filter.
  // The 16 and 8 are alignment and prefix, which it must pass on.
  ALLOCATOR_PROPERTIES request{0, 0, 16, 8};

  EXPECT_EQ(graph.filter->DecideBufferSize(&allocator, &request), c.expected);
  EXPECT_EQ(allocator.requested.cBuffers, 1);
  EXPECT_EQ(allocator.requested.cbBuffer, c.requestedBytes);
  EXPECT_EQ(allocator.requested.cbAlign, 16) << "alignment and prefix are the caller's";
  EXPECT_EQ(allocator.requested.cbPrefix, 8);
}

// A 720 x 576 picture at 2 bytes a pixel takes 829440 bytes, and a grant of 829439 is one too few.
// Without a sample size the request is at least 100000: 160 x 120 needs only 38400 and gets
// 100000, while 352 x 288 needs 202752 and gets that. More buffers than asked for are accepted,
// none is a failure, and the allocator's own error is passed on unchanged.
INSTANTIATE_TEST_SUITE_P(
    Requests, BufferSizes,
    ::testing::Values(BufferCase{"FixedSize", [] { return Yuy2(720, 576); }, -1, -1, S_OK, S_OK, 829440},
                      BufferCase{"VariableSize", [] { return VariableSize(Yuy2(160, 120)); }, -1, -1, S_OK, S_OK,
                                 100000},
                      // A preview must fit the buffer whatever the type says of its samples.
                      BufferCase{"VariableSizeLargerPicture", [] { return VariableSize(Yuy2()); }, -1, -1, S_OK, S_OK,
                                 202752},
                      BufferCase{"MoreBuffersGranted", [] { return Yuy2(720, 576); }, 2, -1, S_OK, S_OK, 829440},
                      BufferCase{"SmallerBufferGranted", [] { return Yuy2(720, 576); }, -1, 829439, S_OK, E_FAIL,
                                 829440},
                      BufferCase{"NoBufferGranted", [] { return Yuy2(720, 576); }, 0, -1, S_OK, E_FAIL, 829440},
                      BufferCase{"AllocatorRefuses", [] { return Yuy2(720, 576); }, -1, -1, VFW_E_ALREADY_COMMITTED,
                                 VFW_E_ALREADY_COMMITTED, 829440}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnalysisFilter, OutputMustHoldTheInputsPicture) {
  Graph graph(Yuy2().type);
  const CMediaType yuy2(Yuy2().type);
  EXPECT_EQ(graph.filter->CheckTransform(nullptr, &yuy2), E_POINTER);
  EXPECT_EQ(graph.filter->CheckTransform(&yuy2, nullptr), E_POINTER);

  // The input is 352 x 288 with rows of 704 bytes. At 8 bits a pixel the rows have only 352 bytes,
  // so the output is refused although its width and height agree.
  const struct {
    const char* what;
    VideoType output;
    HRESULT expected;
  } cases[] = {
      {"same type", Yuy2(), S_OK},
      {"other subtype", Rgb32(), VFW_E_TYPE_NOT_ACCEPTED},
      {"smaller picture", Yuy2(320, 240), VFW_E_TYPE_NOT_ACCEPTED},
      {"shorter rows", VideoType(MEDIASUBTYPE_YUY2, 352, 288, 8), VFW_E_TYPE_NOT_ACCEPTED},
      {"unreadable type", Yuy2().Truncate(10), VFW_E_TYPE_NOT_ACCEPTED},
  };
  for (const auto& c : cases) {
    const CMediaType output(c.output.type);
    EXPECT_EQ(graph.filter->CheckTransform(&yuy2, &output), c.expected) << c.what;
  }
}

TEST(AnalysisFilter, OnceSizedTakesOnlyPicturesOfTheSameWorkingSizeAndFormat) {
  Graph graph(Yuy2(720, 576).type);
  // Connecting fixes the working size, and the cases below are judged against it.
  ASSERT_EQ(graph.ConnectInput(), S_OK);
  ResultStore* store = nullptr;
  graph.control->GetResultStore(&store);
  EXPECT_EQ(store->width, 360) << "414720 pixels are analysed at half size";
  EXPECT_EQ(store->height, 288);
  // The connection is gone before the checks, so what refuses the other types is the size kept
  // from it.
  ASSERT_EQ(graph.filter->InputPin()->Disconnect(), S_OK);

  const struct {
    const char* what;
    VideoType input;
    HRESULT expected;
  } cases[] = {
      {"same picture", Yuy2(720, 576), S_OK},
      {"same picture padded", VideoType(MEDIASUBTYPE_YUY2, 768, 576, 16, FORMAT_VideoInfo, {0, 0, 720, 576}), S_OK},
      {"other size", Yuy2(640, 480), VFW_E_TYPE_NOT_ACCEPTED},
      {"other format", Rgb32(720, 576), VFW_E_TYPE_NOT_ACCEPTED},
  };
  for (const auto& c : cases) {
    const CMediaType input(c.input.type);
    EXPECT_EQ(graph.filter->CheckInputType(&input), c.expected) << c.what;
  }
}

// Without its working buffers the engine could analyse no sample of the connection, so the
// connection fails; the next attempt tries again.
TEST(AnalysisFilter, InputConnectionFailsWithoutTheEnginesBuffers) {
  Graph graph(Yuy2(64, 48).type);
  // 3072 bytes, one for each pixel of the 64 x 48 picture.
  RefuseNextAllocation(64 * 48);  // a grey buffer
  EXPECT_EQ(graph.ConnectInput(), E_OUTOFMEMORY);
  // A failed attempt must leave the pin free, or the second attempt below could not connect.
  EXPECT_FALSE(graph.filter->InputPin()->IsConnected());

  ASSERT_EQ(graph.ConnectInput(), S_OK);
  ASSERT_EQ(graph.ConnectOutput(), S_OK);
  graph.control->BeginSegment(0, 400'000);
  ASSERT_EQ(graph.Run(), S_OK);
  // 6144 bytes over 48 rows make packed rows of 128 bytes, two for each pixel.
  ASSERT_EQ(graph.source->PushPicture(std::vector<uint8_t>(64 * 48 * 2, 16), 48, 100, 200), S_OK);
  AnalysisResult* segment = nullptr;
  graph.control->GetResult(&segment);
  // The picture was counted, so the second attempt did get the buffers that the first was refused.
  EXPECT_EQ(segment->frameCount, 1);
}

TEST(AnalysisFilter, AnswersItsInterfacesWithOnePositionPassThrough) {
  Graph graph(Yuy2().type);
  // The filter inherits IUnknown by more than one path, so the cast has to name the one through
  // IBaseFilter.
  IUnknown* unknown = static_cast<IBaseFilter*>(graph.filter);
  ComPtr<IAnalysisControl> first;
  ComPtr<IAnalysisControl> second;
  ASSERT_EQ(unknown->QueryInterface(IID_IAnalysisControl, first.PutVoid()), S_OK);
  ASSERT_EQ(unknown->QueryInterface(IID_IAnalysisControl2, second.PutVoid()), S_OK);
  // The older and the newer interface identifier lead to the same object and the same pointer.
  EXPECT_EQ(first.Get(), second.Get());
  EXPECT_EQ(first.Get(), graph.control);

  ComPtr<IMediaSeeking> seeking;
  ComPtr<IMediaSeeking> again;
  ASSERT_EQ(unknown->QueryInterface(IID_IMediaSeeking, seeking.PutVoid()), S_OK);
  ASSERT_EQ(unknown->QueryInterface(IID_IMediaSeeking, again.PutVoid()), S_OK);
  EXPECT_EQ(seeking.Get(), again.Get()) << "the pass-through is made once";
  ComPtr<IMediaPosition> position;
  ASSERT_EQ(unknown->QueryInterface(IID_IMediaPosition, position.PutVoid()), S_OK);
  ComPtr<IUnknown> identity;
  ComPtr<IUnknown> filterIdentity;
  position->QueryInterface(IID_IUnknown, identity.PutVoid());
  unknown->QueryInterface(IID_IUnknown, filterIdentity.PutVoid());
  // COM identifies an object by its IUnknown pointer, which must be the same from whichever
  // interface it is asked.
  EXPECT_EQ(identity.Get(), filterIdentity.Get()) << "its interfaces belong to the filter";
  LONGLONG duration = 0;
  // No pin is connected, so there is nothing upstream that could answer for the duration.
  EXPECT_EQ(seeking->GetDuration(&duration), VFW_E_NOT_CONNECTED);

  ComPtr<IUnknown> none;
  EXPECT_EQ(unknown->QueryInterface(IID_IDispatch, none.PutVoid()), E_NOINTERFACE);
  // Asked on the filter directly, with an interface it does have, so that only the null target can
  // be the reason for refusal.
  EXPECT_EQ(graph.filter->NonDelegatingQueryInterface(IID_IAnalysisControl, nullptr), E_POINTER);
}

TEST(AnalysisFilter, NamesItsPropertyPage) {
  Graph graph(Yuy2().type);
  ComPtr<ISpecifyPropertyPages> pages;
  ASSERT_EQ(static_cast<IBaseFilter*>(graph.filter)->QueryInterface(IID_ISpecifyPropertyPages, pages.PutVoid()),
            S_OK);
  CAUUID named{};
  ASSERT_EQ(pages->GetPages(&named), S_OK);
  ASSERT_EQ(named.cElems, 1u);
  EXPECT_EQ(named.pElems[0], CLSID_AnalysisPropertyPage);
  // The array of identifiers belongs to the caller, who frees it with the COM task allocator.
  CoTaskMemFree(named.pElems);
}

TEST(AnalysisFilter, NewSegmentClearsThePosition) {
  const VideoType type = Yuy2(64, 48);
  Graph graph(type.type);
  ASSERT_EQ(graph.ConnectInput(), S_OK);
  ASSERT_EQ(graph.ConnectOutput(), S_OK);
  ASSERT_EQ(graph.Run(), S_OK);
  ASSERT_EQ(graph.source->PushPicture(std::vector<uint8_t>(64 * 48 * 2, 16), 48, 100, 200), S_OK);
  REFERENCE_TIME position = 0;
  graph.control->GetPosition(&position);
  // The position is the stop time of the last sample, not its start.
  EXPECT_EQ(position, 200);

  ASSERT_EQ(graph.filter->InputPin()->NewSegment(0, 1000, 1.0), S_OK);
  graph.control->GetPosition(&position);
  EXPECT_EQ(position, 0);
}

// A type carried by a sample gives the buffer's rows from that sample on.
TEST(AnalysisFilter, SampleTypeChangesTheInputRowStride) {
  // The connection is made with rows of 704 bytes (352 x 2), and the sample then announces rows of
  // 736 (368 x 2) that hold the same 352 visible pixels.
  VideoType connected = Yuy2();
  const VideoType padded(MEDIASUBTYPE_YUY2, 368, 288, 16, FORMAT_VideoInfo, {0, 0, 352, 288});
  connected.type.lSampleSize = padded.type.lSampleSize;  // buffers that can take the padded rows
  Graph graph(connected.type);
  ASSERT_EQ(graph.ConnectInput(), S_OK);
  ASSERT_EQ(graph.ConnectOutput(), S_OK);
  const BYTE preview = 1;
  graph.control->SetOptions(&preview, 1);
  graph.control->BeginSegment(0, 400'000);
  ASSERT_EQ(graph.Run(), S_OK);

  constexpr int kRowLength = 704;
  constexpr int kPaddedStride = 736;
  ComPtr<IMediaSample> sample;
  ASSERT_EQ(graph.source->pin.GetDeliveryBuffer(sample.Put(), nullptr, nullptr, 0), S_OK);
  BYTE* buffer = nullptr;
  sample->GetPointer(&buffer);
  // Each row is filled with its own number, padding included. memset keeps the low byte only, so
  // row 256 holds 0 again, hence the remainder in the checks below.
  for (int r = 0; r < 288; ++r) std::memset(buffer + r * kPaddedStride, r, kPaddedStride);
  sample->SetActualDataLength(kPaddedStride * 288);
  // A copy, because SetMediaType takes a pointer to a type that is not const.
  AM_MEDIA_TYPE changed = padded.type;
  sample->SetMediaType(&changed);
  EXPECT_EQ(graph.source->pin.Deliver(sample.Get()), S_OK);
  sample.Reset();

  AnalysisResult* segment = nullptr;
  graph.control->GetResult(&segment);
  EXPECT_EQ(segment->frameCount, 1);
  ASSERT_EQ(graph.sink->samples.size(), 1u);
  const std::vector<BYTE>& shown = graph.sink->samples[0].data;
  // Checked first, as the loop reads up to the last byte of row 287.
  ASSERT_GE(shown.size(), std::size_t{kRowLength} * 288);
  for (int r = 0; r < 288; ++r) {
    // The output keeps packed rows of 704 bytes. Had the input still been read at the old stride,
    // row 1 would begin at byte 704, inside the padding of row 0, and show 0 instead of 1.
    ASSERT_EQ(shown[r * kRowLength], r % 256) << "row " << r;
    ASSERT_EQ(shown[r * kRowLength + kRowLength - 1], r % 256) << "row " << r;
  }
}

}  // namespace
