// The file source pushing decoded frames pin to pin into a sink: the agreed type and
// allocator, every frame once with its time and its own picture, ranges through
// IMediaSeeking, and a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "filter/base/FilterGraph.h"
#include "filter/base/InputPin.h"
#include "host/FfmpegSource.h"
#include "host/FrameConverter.h"
#include "host/NullRenderer.h"
#include "host/VideoDecoder.h"
#include "platform/ComPtr.h"
#include "platform/MediaGuids.h"
#include "platform/VideoFormats.h"
#include "tarnwick/PixelFormat.h"
#include "tests/host/TestMedia.h"

namespace {

// Plays a short clip, made once for the suite, through a source filter and a renderer joined in a
// filter graph, and checks what arrives. Connect builds the graph, Play runs it to its end and
// stops it, and the delivered times or pictures are read after that. Expected values come from the
// clip's own numbers, 50 frames spaced 400,000 units of 100 ns, or from decoding and converting
// the same clip directly. One test needs no graph and compares the converter's two row orders.
// Pictures are compared by a digest that depends on the order of the bytes.
uint64_t Digest(const uint8_t* bytes, std::size_t length) {
  uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < length; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}

// A renderer that keeps the time and a digest of every picture it receives.
class CDigestRenderer final : public CBaseFilter {
 public:
  using Received = std::vector<std::pair<int64_t, uint64_t>>;

  // The reference taken here is the one the caller adopts. The pin is made after the filter
  // because it needs the filter's address and lock.
  static CDigestRenderer* Create() {
    auto* renderer = new CDigestRenderer();
    renderer->NonDelegatingAddRef();
    HRESULT hr = S_OK;
    renderer->pin_ = std::make_unique<CPin>(renderer, &renderer->lock_, &hr);
    return renderer;
  }
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? pin_.get() : nullptr; }
  // Refers to the list that Receive appends to, so read it after the graph has stopped.
  const Received& Pictures() const { return pin_->pictures; }

 private:
  struct CPin final : CBaseInputPin {
    CPin(CDigestRenderer* filter, CCritSec* lock, HRESULT* phr)
        : CBaseInputPin("digest renderer input", filter, lock, phr, u"Input"), filter(filter) {}
    // Refuses nothing, so the format is left to the source.
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    STDMETHODIMP Receive(IMediaSample* sample) override {
      const HRESULT hr = CBaseInputPin::Receive(sample);
      // Any other code, S_FALSE included, goes back to the source and the picture is not recorded.
      if (hr != S_OK) return hr;
      BYTE* bytes = nullptr;
      REFERENCE_TIME start = 0, end = 0;
      sample->GetPointer(&bytes);
      sample->GetTime(&start, &end);
      // The digest is taken before returning because the buffer belongs to the sample and may be
      // filled again later. It covers the actual data length, not the buffer's capacity, so spare
      // room at the end does not count.
      pictures.emplace_back(start, Digest(bytes, static_cast<std::size_t>(sample->GetActualDataLength())));
      return S_OK;
    }
    // This event is what WaitForCompletion waits for; without it the test would run into its
    // timeout.
    STDMETHODIMP EndOfStream() override { return filter->NotifyEvent(EC_COMPLETE, S_OK, 0); }
    // A plain pointer is enough, as the filter owns the pin and outlives it.
    CDigestRenderer* const filter;
    Received pictures;
  };

  CDigestRenderer() : CBaseFilter("digest renderer", nullptr, &lock_, GUID{}) {}

  // Declared before the pin, which is given its address, so that the lock is destroyed after the
  // pin.
  CCritSec lock_;
  std::unique_ptr<CPin> pin_;
};

// Two seconds at 25 frames/s, 161 pixels wide: YUY2 drops the odd last column.
class FileSourceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TestFolder("filesource");
    // A key frame comes at least every 10 frames, so a seek may have to start decoding before the
    // frame it wants.
    ASSERT_TRUE(
        Ffmpeg("-f lavfi -i testsrc=size=161x120:rate=25:duration=2 -c:v mpeg4 -g 10 " + Clip()));
  }
  static void TearDownTestSuite() { delete folder_; }
  static std::string Clip() { return *folder_ / "clip.mkv"; }

  // The source and a renderer in the platform's filter graph.
  struct Graph {
    // The graph goes first: it stops, disconnects and lets go of the filters.
    ComPtr<CNullRenderer> renderer;
    ComPtr<CFfmpegSource> source;
    // Must stay the last member: members are destroyed in reverse order.
    ComPtr<CFilterGraph> graph = ComPtr<CFilterGraph>::Adopt(CFilterGraph::Create());

    // Runs the stream to its end; false when it did not end in time.
    bool Play() {
      LONG event = 0;
      // A Run that fails skips the wait, and a stream that ends with another event counts as not
      // ended.
      const bool ended = SUCCEEDED(graph->Run()) &&
                         graph->WaitForCompletion(20000, &event) == S_OK && event == EC_COMPLETE;
      // Stops after a failure or timeout too, so that the results can be read and the graph run
      // again.
      graph->Stop();
      return ended;
    }
    ComPtr<IMediaSeeking> Seeking() {
      ComPtr<IMediaSeeking> seeking;
      source->GetPin(0)->QueryInterface(IID_IMediaSeeking, seeking.PutVoid());
      return seeking;
    }
  };

  // Returns void because the ASSERT macros need it; a failed one leaves only this function. Both
  // filters have to be in the graph before their pins are connected, and the null type lets the
  // pins agree on one themselves.
  static void Connect(Graph& g, PictureFormat format) {
    std::string error;
    g.source = ComPtr<CFfmpegSource>::Adopt(CFfmpegSource::Create(Clip(), format, 2, error));
    ASSERT_NE(g.source, nullptr) << error;
    g.renderer = ComPtr<CNullRenderer>::Adopt(CNullRenderer::Create());
    ASSERT_NE(g.renderer, nullptr);
    ASSERT_EQ(g.graph->AddFilter(g.source.Get(), u"source"), S_OK);
    ASSERT_EQ(g.graph->AddFilter(g.renderer.Get(), u"renderer"), S_OK);
    ASSERT_EQ(g.graph->ConnectDirect(g.source->GetPin(0), g.renderer->GetPin(0), nullptr), S_OK);
  }

  static TestFolder* folder_;
};
TestFolder* FileSourceTest::folder_ = nullptr;

TEST_F(FileSourceTest, OffersPackedPicturesOfTheStreamsSize) {
  struct Case {
    PictureFormat format;
    GUID subtype;
    LONG width, height, bits;
    DWORD compression;
  };
  // YUY2 stores pixels in pairs, so 161 columns become 160. For RGB the sign of the height gives
  // the row order: negative is top-down, positive is bottom-up. The YUY2 height is positive
  // although nothing is turned over.
  for (const Case& c : {Case{kFourccYuy2, MEDIASUBTYPE_YUY2, 160, 120, 16, kFourccYuy2},
                        Case{kFourccRgb32, MEDIASUBTYPE_RGB32, 161, -120, 32, BI_RGB},
                        Case{{kFourccRgb32, true}, MEDIASUBTYPE_RGB32, 161, 120, 32, BI_RGB}}) {
    Graph g;
    Connect(g, c.format);
    AM_MEDIA_TYPE type{};
    ASSERT_EQ(g.renderer->GetPin(0)->ConnectionMediaType(&type), S_OK);
    EXPECT_EQ(type.majortype, MEDIATYPE_Video);
    EXPECT_EQ(type.subtype, c.subtype);
    EXPECT_EQ(type.formattype, FORMAT_VideoInfo);
    // The format block must be large enough before it is read as a VIDEOINFOHEADER.
    ASSERT_GE(type.cbFormat, sizeof(VIDEOINFOHEADER));
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
    // 160 * 16 / 8 = 320 bytes for YUY2 and 161 * 32 / 8 = 644 for RGB32, both multiples of four,
    // so rows need no padding.
    const LONG stride = c.width * c.bits / 8;
    EXPECT_EQ(info->bmiHeader.biWidth, c.width);
    EXPECT_EQ(info->bmiHeader.biHeight, c.height);  // RGB rows top-down unless asked otherwise
    EXPECT_EQ(info->bmiHeader.biBitCount, c.bits);
    EXPECT_EQ(info->bmiHeader.biCompression, c.compression);
    EXPECT_EQ(info->AvgTimePerFrame, 400'000);
    EXPECT_TRUE(type.bFixedSizeSamples);
    // Uses 120 rather than c.height, which is negative for top-down RGB: 38,400 bytes for YUY2,
    // 77,280 for RGB32.
    EXPECT_EQ(type.lSampleSize, static_cast<ULONG>(stride * 120));
    FreeMediaType(type);

    ASSERT_TRUE(g.Play());
    EXPECT_EQ(g.renderer->Received(), 50);
  }
}

TEST_F(FileSourceTest, DeliversEachFrameOnceInOrder) {
  Graph g;
  Connect(g, kFourccYuy2);
  ASSERT_TRUE(g.Play());
  const std::vector<int64_t>& times = g.source->OutputPin()->DeliveredTimes();
  ASSERT_EQ(times.size(), 50u);
  // Frame 49, the last, is due at 19,600,000.
  for (std::size_t i = 0; i < times.size(); ++i) EXPECT_EQ(times[i], int64_t(400'000 * i));
  EXPECT_EQ(g.source->OutputPin()->Delivered(), 50);
}

// A bottom-up picture is the top-down one turned over, row for row.
TEST_F(FileSourceTest, BottomUpPicturesAreTheTopDownOnesTurnedOver) {
  VideoDecoder decoder;
  ASSERT_TRUE(decoder.Open(Clip(), 0));
  DecodedFrame frame;
  ASSERT_EQ(decoder.Next(frame), VideoDecoder::Status::kFrame);
  FrameConverter topDown(161, 120, kFourccRgb32);
  FrameConverter bottomUp(161, 120, {kFourccRgb32, true});
  constexpr std::size_t kRoomPastTheEnd = 64;
  // The extra bytes lie past the last row and take no part in the comparison.
  std::vector<uint8_t> down(topDown.ImageSize() + kRoomPastTheEnd);
  std::vector<uint8_t> up(bottomUp.ImageSize() + kRoomPastTheEnd);
  ASSERT_TRUE(topDown.Convert(frame.picture, down.data()));
  ASSERT_TRUE(bottomUp.Convert(frame.picture, up.data()));
  const std::size_t stride = static_cast<std::size_t>(topDown.Stride());
  for (std::size_t row = 0; row < 120; ++row) {
    // Row 0 of one picture must equal row 119 of the other, and so on to row 119 against row 0.
    EXPECT_TRUE(std::equal(down.begin() + row * stride, down.begin() + (row + 1) * stride,
                           up.begin() + (119 - row) * stride))
        << "row " << row;
  }
}

// Conversion threads finish pictures in any order; each picture must still go out in
// decoding order, stamped with its own time.
TEST_F(FileSourceTest, DeliversEachPictureWithItsOwnTime) {
  // The reference list, made on this thread by one converter, so its order is the decoding order.
  CDigestRenderer::Received expected;
  {
    VideoDecoder decoder;
    ASSERT_TRUE(decoder.Open(Clip(), 0));
    // 160 wide, the even width that the source offers for YUY2.
    FrameConverter converter(160, 120, kFourccYuy2);
    std::vector<uint8_t> out(converter.ImageSize());
    DecodedFrame frame;
    while (decoder.Next(frame) == VideoDecoder::Status::kFrame) {
      ASSERT_TRUE(converter.Convert(frame.picture, out.data()));
      expected.emplace_back(frame.time, Digest(out.data(), out.size()));
    }
  }
  // Keeps two empty or short lists from passing as equal.
  ASSERT_EQ(expected.size(), 50u);

  const auto graph = ComPtr<CFilterGraph>::Adopt(CFilterGraph::Create());
  std::string error;
  const auto source = ComPtr<CFfmpegSource>::Adopt(CFfmpegSource::Create(Clip(), kFourccYuy2, 3, error));
  ASSERT_NE(source, nullptr) << error;
  const auto renderer = ComPtr<CDigestRenderer>::Adopt(CDigestRenderer::Create());
  ASSERT_EQ(graph->AddFilter(source.Get(), u"source"), S_OK);
  ASSERT_EQ(graph->AddFilter(renderer.Get(), u"renderer"), S_OK);
  ASSERT_EQ(graph->ConnectDirect(source->GetPin(0), renderer->GetPin(0), nullptr), S_OK);
  LONG event = 0;
  ASSERT_EQ(graph->Run(), S_OK);
  // EXPECT rather than ASSERT, so that a timeout still reaches Stop before the pictures are read.
  EXPECT_EQ(graph->WaitForCompletion(20000, &event), S_OK);
  EXPECT_EQ(event, EC_COMPLETE);
  graph->Stop();
  // Compares count, order, times and digests at once; a picture stamped with its neighbour's time
  // fails.
  EXPECT_EQ(renderer->Pictures(), expected);
}

TEST_F(FileSourceTest, PlaysTheRangeThatSeekingSets) {
  Graph g;
  Connect(g, kFourccRgb32);
  const ComPtr<IMediaSeeking> seeking = g.Seeking();
  ASSERT_NE(seeking, nullptr);
  LONGLONG duration = 0;
  EXPECT_EQ(seeking->GetDuration(&duration), S_OK);
  EXPECT_EQ(duration, 20'000'000);

  // Twice, so that the second run seeks back from where the first one ended.
  for (int round = 0; round < 2; ++round) {
    // The start falls inside frame 25, shown from 10,000,000 to 10,400,000, so that frame is
    // included. Frame 40 begins exactly at the stop and is left out, so frames 25 to 39 remain, 15
    // in all.
    LONGLONG start = 10'200'000, stop = 16'000'000;
    ASSERT_EQ(seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop,
                                    AM_SEEKING_AbsolutePositioning),
              S_OK);
    ASSERT_TRUE(g.Play());
    // The count must be 15 in the second round too, so the list has to begin anew with each run.
    const std::vector<int64_t>& times = g.source->OutputPin()->DeliveredTimes();
    // The frame on screen at the start, up to the last that starts before the stop.
    ASSERT_EQ(times.size(), 15u) << round;
    EXPECT_EQ(times.front(), 10'000'000);
    EXPECT_EQ(times.back(), 15'600'000);
  }
}

}  // namespace
