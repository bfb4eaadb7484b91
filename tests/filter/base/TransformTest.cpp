/*
 * Connects a push source, a transform and a sink directly and checks what crosses the chain: the
 * agreed type and allocator, samples with their times and flags, stream events and state errors. A
 * push runs through the transform into the sink before it returns, so the sink's records can be
 * read straight afterwards. The input has to be connected before the output, which has no type to
 * offer until then, and the filters have to be stopped before their pins can be disconnected.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

#include "platform/ComPtr.h"
#include "tests/support/TestFilters.h"
#include "tests/support/VideoType.h"
#include "filter/base/MemAllocator.h"

namespace {

using namespace testsupport;

// A push source, the copy transform and a sink, connected pin to pin without a graph.
class Chain : public ::testing::Test {
 protected:
  // RGB24 stands first because the transform refuses it: a successful connection then proves that
  // the search went on to the second type.
  void SetUp() override {
    source->pin.offered = {VideoType(MEDIASUBTYPE_RGB24, 4, 2, 24).type, yuy2};
  }

  void TearDown() override {
    // A pin of a filter that is not stopped refuses to disconnect, so all the stops come before
    // the first Disconnect.
    for (IBaseFilter* filter : {static_cast<IBaseFilter*>(sink.Get()), static_cast<IBaseFilter*>(transform.Get()),
                                static_cast<IBaseFilter*>(source.Get())})
      filter->Stop();
    // Connected pins hold each other's filters: the links are undone before the release.
    for (IPin* pin : {static_cast<IPin*>(&source->pin), static_cast<IPin*>(Input()),
                      static_cast<IPin*>(Output()), static_cast<IPin*>(&sink->pin)})
      pin->Disconnect();
  }

  IPin* Input() { return transform->GetPin(0); }
  IPin* Output() { return transform->GetPin(1); }

  void ConnectAll() {
    ASSERT_EQ(source->pin.Connect(Input(), nullptr), S_OK);
    ASSERT_EQ(Output()->Connect(&sink->pin, nullptr), S_OK);
  }

  // Goes from the sink upwards, so that each filter is ready before the one above it can deliver.
  void PauseAll() {
    ASSERT_EQ(sink->Pause(), S_OK);
    ASSERT_EQ(transform->Pause(), S_OK);
    ASSERT_EQ(source->Pause(), S_OK);
  }

  // 4 x 2 pixels at 16 bits make 4 * 2 * 2 = 16 bytes, the buffer size and sample length expected
  // further down.
  const CMediaType yuy2 = VideoType(MEDIASUBTYPE_YUY2, 4, 2, 16).type;
  ComPtr<CPushSource> source{new CPushSource};
  ComPtr<CCopyTransform> transform{new CCopyTransform};
  ComPtr<CSinkFilter> sink{new CSinkFilter};
};

TEST_F(Chain, AgreesTheFirstTypeBothSidesAcceptAndTheDownstreamAllocator) {
  ConnectAll();
  EXPECT_EQ(transform->InputPin()->CurrentMediaType(), yuy2);  // RGB24 came first and was refused
  EXPECT_EQ(transform->OutputPin()->CurrentMediaType(), yuy2);
  EXPECT_EQ(sink->pin.CurrentMediaType(), yuy2);
  // Each connection is reported to the transform once, the input's before the output's.
  EXPECT_EQ(transform->completed, (std::vector<PIN_DIRECTION>{PINDIR_INPUT, PINDIR_OUTPUT}));

  ComPtr<IPin> peer;
  ASSERT_EQ(Output()->ConnectedTo(peer.Put()), S_OK);
  EXPECT_EQ(peer.Get(), static_cast<IPin*>(&sink->pin));
  AM_MEDIA_TYPE connected{};
  ASSERT_EQ(sink->pin.ConnectionMediaType(&connected), S_OK);
  EXPECT_EQ(CMediaType(connected), yuy2);
  // The type filled in by ConnectionMediaType owns its format block, which the caller has to free.
  FreeMediaType(connected);

  // The sink's own allocator, sized by the transform and aligned as the sink asked.
  IMemAllocator* allocator = transform->OutputPin()->Allocator();
  ASSERT_NE(allocator, nullptr);
  EXPECT_EQ(allocator, sink->pin.Allocator());
  ALLOCATOR_PROPERTIES properties{};
  allocator->GetProperties(&properties);
  EXPECT_EQ(properties.cBuffers, 3);
  EXPECT_EQ(properties.cbAlign, 64);
  EXPECT_EQ(properties.cbPrefix, 16);
  // A lower bound only, since an allocator may round the size up to suit the alignment and prefix.
  EXPECT_GE(properties.cbBuffer, 16);
}

// The cases run in order on the same pins, so each one also shows that the refusal before it left
// nothing behind.
TEST_F(Chain, RefusedConnectionsLeaveBothPinsUnconnected) {
  const CMediaType rgb = VideoType(MEDIASUBTYPE_RGB24, 4, 2, 24).type;
  struct Case {
    const char* what;
    std::function<HRESULT()> connect;
    HRESULT expected;
  } cases[] = {
      {"output before the input is connected, offering nothing",
       [&] { return Output()->Connect(&sink->pin, nullptr); }, VFW_E_NO_ACCEPTABLE_TYPES},
      {"output before the input is connected, with a type",
       [&] { return Output()->Connect(&sink->pin, &yuy2); }, E_UNEXPECTED},
      {"a complete type the transform refuses", [&] { return source->pin.Connect(Input(), &rgb); },
       VFW_E_TYPE_NOT_ACCEPTED},
      {"output to output", [&] { return source->pin.Connect(Output(), nullptr); }, VFW_E_INVALID_DIRECTION},
      {"no type in common",
       [&] {
         // Leaves the refused type as the only offer, which is why the usual offer is put back
         // before ConnectAll.
         source->pin.offered = {rgb};
         return source->pin.Connect(Input(), nullptr);
       },
       VFW_E_NO_ACCEPTABLE_TYPES},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.connect(), c.expected) << c.what;
    EXPECT_FALSE(source->pin.IsConnected()) << c.what;
    EXPECT_FALSE(transform->InputPin()->IsConnected()) << c.what;
    EXPECT_FALSE(transform->OutputPin()->IsConnected()) << c.what;
    EXPECT_FALSE(sink->pin.IsConnected()) << c.what;
  }
  source->pin.offered = {yuy2};
  ConnectAll();
  EXPECT_EQ(source->pin.Connect(Input(), nullptr), VFW_E_ALREADY_CONNECTED);
  PauseAll();
  EXPECT_EQ(Input()->Disconnect(), VFW_E_NOT_STOPPED);
}

TEST_F(Chain, OutputOffersTheInputTypeOnceTheInputIsConnected) {
  ComPtr<IEnumMediaTypes> before;
  ASSERT_EQ(Output()->EnumMediaTypes(before.Put()), S_OK);
  AM_MEDIA_TYPE* type = nullptr;
  ULONG fetched = 0;
  // S_FALSE means fewer types than asked for; here none was handed over, so there is nothing to
  // free.
  EXPECT_EQ(before->Next(1, &type, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);

  ASSERT_EQ(source->pin.Connect(Input(), nullptr), S_OK);
  // A second enumerator is made, since one created before the connection is not relied on to show
  // the new type.
  ComPtr<IEnumMediaTypes> after;
  ASSERT_EQ(Output()->EnumMediaTypes(after.Put()), S_OK);
  ASSERT_EQ(after->Next(1, &type, &fetched), S_OK);
  EXPECT_EQ(CMediaType(*type), yuy2);
  // Next gives away the structure as well as its format block, so both are freed here, unlike with
  // FreeMediaType.
  DeleteMediaType(type);
  EXPECT_EQ(after->Next(1, &type, &fetched), S_FALSE);
}

// The three pushes cover both times, a start alone and no time at all. Each flag is set in just
// one of them, so flags that were swapped or left over from the sample before would show.
TEST_F(Chain, SamplesReachTheSinkWithTheirTimesAndFlags) {
  ConnectAll();
  PauseAll();
  REFERENCE_TIME start = 400000;
  REFERENCE_TIME end = 800000;
  struct Case {
    BYTE value;
    REFERENCE_TIME* start;
    REFERENCE_TIME* end;
    bool sync, preroll, discontinuity;
    HRESULT timed;
  } cases[] = {
      {1, &start, &end, true, false, false, S_OK},
      {2, &start, nullptr, false, true, false, VFW_S_NO_STOP_TIME},
      {3, nullptr, nullptr, false, false, true, VFW_E_SAMPLE_TIME_NOT_SET},
  };
  for (const Case& c : cases)
    ASSERT_EQ(source->Push(c.value, c.start, c.end, c.sync, c.preroll, c.discontinuity), S_OK);
  // The loop below indexes three entries, so a shortfall has to end the test here.
  ASSERT_EQ(sink->samples.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const Case& c = cases[i];
    const Received& got = sink->samples[i];
    EXPECT_EQ(got.timed, c.timed) << i;
    // Without a pushed start there is no recorded value to rely on, so only the result code is
    // compared.
    if (c.start != nullptr) {
      EXPECT_EQ(got.start, start) << i;
    }
    if (c.end != nullptr) {
      EXPECT_EQ(got.end, end) << i;
    }
    EXPECT_EQ(got.sync, c.sync) << i;
    EXPECT_EQ(got.preroll, c.preroll) << i;
    EXPECT_EQ(got.discontinuity, c.discontinuity) << i;
    // All 16 bytes must carry the pushed value, which a copy that stopped short would not give.
    EXPECT_EQ(got.data, std::vector<BYTE>(16, c.value)) << i;
  }
}

// Of 2, 3, 4 and 6 the transform skips 3 but still reports S_OK upstream, so the sink gets 2, 4
// and 6. The gap is marked on 4, the next sample delivered, and the mark is used up there: 6
// arrives without it.
TEST_F(Chain, SampleAfterASkippedOneIsMarkedAsADiscontinuity) {
  transform->skipOdd = true;
  ConnectAll();
  PauseAll();
  for (BYTE value : {2, 3, 4, 6}) EXPECT_EQ(source->Push(value, nullptr, nullptr), S_OK);
  ASSERT_EQ(sink->samples.size(), 3u);
  EXPECT_FALSE(sink->samples[0].discontinuity);
  EXPECT_TRUE(sink->samples[1].discontinuity);
  EXPECT_FALSE(sink->samples[2].discontinuity);
}

TEST_F(Chain, EndOfStreamSegmentsAndFlushesPassDownstream) {
  ConnectAll();
  PauseAll();
  EXPECT_EQ(source->pin.DeliverNewSegment(10, 20, 1.0), S_OK);
  EXPECT_EQ(source->pin.DeliverBeginFlush(), S_OK);
  // Between the two flush calls a sample is turned away with S_FALSE, which is not an error, and
  // must leave no record at the sink.
  EXPECT_EQ(source->Push(1, nullptr, nullptr), S_FALSE);
  EXPECT_EQ(source->pin.DeliverEndFlush(), S_OK);
  EXPECT_EQ(source->Push(2, nullptr, nullptr), S_OK);
  EXPECT_EQ(source->pin.DeliverEndOfStream(), S_OK);
  EXPECT_EQ(sink->events, (std::vector<std::string>{"segment 10 20", "begin flush", "end flush", "eos"}));
  ASSERT_EQ(sink->samples.size(), 1u);
  EXPECT_EQ(sink->samples[0].data[0], 2);
}

// A renderer asks upstream for the stop position while it handles the end of the stream,
// on the streaming thread, which holds the transform's receive lock; the graph's Stop, on
// another thread, holds the filter lock and waits for the receive lock meanwhile. Asking
// the pins must not need the filter lock, or neither thread goes on.
TEST_F(Chain, StopDuringEndOfStreamWhileDownstreamAsksUpstream) {
  ConnectAll();
  PauseAll();
  std::promise<void> inEndOfStream;
  std::promise<void> stopping;
  std::shared_future<void> stopCalled = stopping.get_future().share();
  sink->onEndOfStream = [&] {
    // Signals before waiting, so that Stop is called only once the end of the stream is being
    // handled.
    inEndOfStream.set_value();
    stopCalled.wait();
    // Stop has been called by now and holds the filter lock, or is about to take it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ComPtr<IPin> upstream;
    EXPECT_EQ(Input()->ConnectedTo(upstream.Put()), S_OK);
  };
  std::thread streaming([&] { source->pin.DeliverEndOfStream(); });
  inEndOfStream.get_future().wait();
  auto stopped = std::async(std::launch::async, [&] {
    stopping.set_value();
    return transform->Stop();
  });
  // The bounded wait turns a deadlock into a reported failure; the callback itself sleeps for just
  // 50 ms.
  if (stopped.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "Stop and the end of the stream wait for each other";
    // Returning from the test would hang too, because the destructor of a future from std::async
    // waits for its task.
    std::abort();  // the two threads never come back
  }
  EXPECT_EQ(stopped.get(), S_OK);
  // Joined before the events are read, so the streaming thread can no longer be adding to them.
  streaming.join();
  EXPECT_EQ(sink->events, (std::vector<std::string>{"eos"}));
}

// Each check of the transform's input pin, with a sample from an allocator of the test's own
// so that only the transform's state decides.
TEST_F(Chain, InputPinChecksEachStateBeforeTheFilterSeesTheSample) {
  ComPtr<CMemAllocator> allocator(new CMemAllocator("test allocator", nullptr, nullptr));
  // One buffer of 16 bytes, alignment 1, no prefix. With a single buffer, a sample still held from
  // one case would make GetBuffer wait in the next.
  ALLOCATOR_PROPERTIES request{1, 16, 1, 0};
  ALLOCATOR_PROPERTIES actual{};
  ASSERT_EQ(allocator->SetProperties(&request, &actual), S_OK);
  ASSERT_EQ(allocator->Commit(), S_OK);
  IMemInputPin* input = transform->InputPin();
  const CMediaType rgb = VideoType(MEDIASUBTYPE_RGB24, 4, 2, 24).type;
  auto receive = [&](const AM_MEDIA_TYPE* type = nullptr) {
    ComPtr<IMediaSample> sample;
    EXPECT_EQ(allocator->GetBuffer(sample.Put(), nullptr, nullptr, 0), S_OK);
    // Null says that the format is unchanged. It is set every time, so the reused buffer cannot
    // carry over a type from an earlier case.
    sample->SetMediaType(const_cast<AM_MEDIA_TYPE*>(type));
    return input->Receive(sample.Get());
  };

  // The cases form one sequence: enter moves the chain on from the state the previous case left,
  // so they cannot be reordered or run singly.
  struct Case {
    const char* state;
    std::function<void()> enter;
    std::function<HRESULT()> receive;
    HRESULT expected;
  } cases[] = {
      {"output unconnected", [&] { ASSERT_EQ(source->pin.Connect(Input(), nullptr), S_OK); }, receive,
       VFW_E_NOT_CONNECTED},
      {"stopped", [&] { ASSERT_EQ(Output()->Connect(&sink->pin, nullptr), S_OK); }, receive, VFW_E_WRONG_STATE},
      {"paused", [&] { PauseAll(); }, receive, S_OK},
      {"running", [&] { ASSERT_EQ(transform->Run(0), S_OK); }, receive, S_OK},
      {"flushing", [&] { ASSERT_EQ(Input()->BeginFlush(), S_OK); }, receive, S_FALSE},
      {"flush ended", [&] { ASSERT_EQ(Input()->EndFlush(), S_OK); }, receive, S_OK},
      {"sample announcing a refused type", [] {}, [&] { return receive(&rgb); }, VFW_E_INVALIDMEDIATYPE},
      {"after the runtime error", [] {}, receive, VFW_E_RUNTIME_ERROR},
      {"stopped and paused again",
       [&] {
         // Stopping and pausing clears the runtime error left by the refused type, while the
         // connections stay in place.
         ASSERT_EQ(transform->Stop(), S_OK);
         ASSERT_EQ(transform->Pause(), S_OK);
       },
       receive, S_OK},
      {"output allocator without buffers",
       [&] { ASSERT_EQ(transform->OutputPin()->Allocator()->Decommit(), S_OK); }, receive, VFW_E_NOT_COMMITTED},
  };
  for (const Case& c : cases) {
    c.enter();
    const int before = transform->transformed;
    EXPECT_EQ(c.receive(), c.expected) << c.state;
    // Compared with S_OK and not tested with SUCCEEDED, because the S_FALSE of a flush is a
    // success code although the sample is not transformed.
    EXPECT_EQ(transform->transformed, before + (c.expected == S_OK ? 1 : 0)) << c.state;
  }
  // The refused type ended the stream downstream.
  EXPECT_EQ(sink->events, std::vector<std::string>({"begin flush", "end flush", "eos"}));
}

}  // namespace
