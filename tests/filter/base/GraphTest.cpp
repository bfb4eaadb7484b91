/*
 * Exercises the filter graph end to end with a source of ten numbered frames, a copying transform
 * and a sink that records samples and events. The fixture adds the filters but leaves their pins
 * unconnected, so a test calls ConnectAll before it runs the stream. Run starts the streaming,
 * WaitForCompletion hands back the completion or error code, and Stop must come before the samples
 * are touched without the sink's lock. After each test, dropping the graph has to destroy every
 * object made since the fixture was set up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/ComPtr.h"
#include "tests/support/TestFilters.h"
#include "filter/base/FilterGraph.h"
#include "filter/base/PosPassThru.h"
#include "platform/System.h"

namespace {

using namespace testsupport;

// frame source → copy transform → sink, in a graph.
class Graph : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken before anything is created, so the comparison in TearDown counts this test's objects
    // only.
    baseline = CBaseObject::ObjectsActive();
    graph = ComPtr<CFilterGraph>::Adopt(CFilterGraph::Create());
    ASSERT_NE(graph, nullptr);
    // The raw pointers own nothing. AddFilter gives the graph its reference, and they stay valid
    // only while the graph holds the filters.
    source = new CFrameSource(10);
    transform = new CCopyTransform;
    sink = new CSinkFilter;
    ASSERT_EQ(graph->AddFilter(source, WIDE("source")), S_OK);
    ASSERT_EQ(graph->AddFilter(transform, WIDE("transform")), S_OK);
    ASSERT_EQ(graph->AddFilter(sink, WIDE("sink")), S_OK);
  }

  void TearDown() override {
    graph.Reset();
    // The graph held the only references: everything is gone with it.
    EXPECT_EQ(CBaseObject::ObjectsActive(), baseline);
  }

  // ConnectDirect takes the output pin first and the input pin second; the reverse is refused with
  // VFW_E_INVALID_DIRECTION. Pin 0 of the transform is its input and pin 1 its output.
  void ConnectAll() {
    ASSERT_EQ(graph->ConnectDirect(source->pin, transform->GetPin(0), nullptr), S_OK);
    ASSERT_EQ(graph->ConnectDirect(transform->GetPin(1), &sink->pin, nullptr), S_OK);
  }

  // Frame numbers of what reached the sink, from the first byte of each sample.
  std::vector<int> FramesReceived() {
    // Tests also call this while the graph is still running, when the streaming thread may be
    // adding samples.
    const CAutoLock hold(&sink->receiveLock);
    std::vector<int> frames;
    for (const Received& got : sink->samples) frames.push_back(got.data[0]);
    return frames;
  }

  LONG baseline = 0;
  ComPtr<CFilterGraph> graph;
  CFrameSource* source = nullptr;
  CCopyTransform* transform = nullptr;
  CSinkFilter* sink = nullptr;
};

TEST_F(Graph, RunsTheStreamToItsEndAndReportsCompletion) {
  ConnectAll();
  LONG code = -1;
  // Waiting on a graph that was not started fails at once instead of using up a timeout.
  EXPECT_EQ(graph->WaitForCompletion(0, &code), VFW_E_WRONG_STATE);
  ASSERT_EQ(graph->Run(), S_OK);
  EXPECT_EQ(graph->GetState(), State_Running);
  // The 5000 ms are an upper limit; the wait ends as soon as the stream does.
  ASSERT_EQ(graph->WaitForCompletion(5000, &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  EXPECT_EQ(graph->RuntimeError(), S_OK);
  ASSERT_EQ(graph->Stop(), S_OK);

  EXPECT_EQ(FramesReceived(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  for (size_t i = 0; i < sink->samples.size(); ++i) {
    // Frame i lasts from i to i + 1 frame times. Ten frames end at 4000000, so one frame time is
    // 400000 units of 100 ns, or 40 ms.
    EXPECT_EQ(sink->samples[i].start, static_cast<REFERENCE_TIME>(i) * kFrameTime);
    EXPECT_EQ(sink->samples[i].end, static_cast<REFERENCE_TIME>(i + 1) * kFrameTime);
  }
  EXPECT_EQ(sink->events, (std::vector<std::string>{"segment 0 4000000", "eos"}));

  // A second run plays the stream again from its start.
  sink->samples.clear();
  ASSERT_EQ(graph->Run(), S_OK);
  ASSERT_EQ(graph->WaitForCompletion(5000, &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  graph->Stop();
  EXPECT_EQ(FramesReceived().size(), 10u);
}

TEST_F(Graph, ReportsTheRuntimeErrorOfAFilter) {
  ConnectAll();
  // Frames 0, 1 and 2 get through before the source fails at frame 3. The wait itself still
  // returns S_OK, because an event did arrive: the failure shows in the event code and in
  // RuntimeError.
  source->pin->failAt = 3;
  ASSERT_EQ(graph->Run(), S_OK);
  LONG code = 0;
  ASSERT_EQ(graph->WaitForCompletion(5000, &code), S_OK);
  EXPECT_EQ(code, EC_ERRORABORT);
  EXPECT_EQ(graph->RuntimeError(), VFW_E_INVALID_FILE_FORMAT);
  graph->Stop();
  EXPECT_EQ(FramesReceived(), (std::vector<int>{0, 1, 2}));

  // Stopping clears it for the next run.
  source->pin->failAt = -1;
  ASSERT_EQ(graph->Run(), S_OK);
  ASSERT_EQ(graph->WaitForCompletion(5000, &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  EXPECT_EQ(graph->RuntimeError(), S_OK);
  graph->Stop();
}

TEST_F(Graph, WaitingGivesUpAfterItsTimeout) {
  ConnectAll();
  // Ten frames paced 5 ms apart need about 50 ms, so the 10 ms wait below runs out first.
  source->pin->paceMilliseconds = 5;
  ASSERT_EQ(graph->Run(), S_OK);
  LONG code = 0;
  EXPECT_EQ(graph->WaitForCompletion(10, &code), E_ABORT);
  // A wait that timed out leaves the graph running. This Stop is what cuts the stream short.
  ASSERT_EQ(graph->Stop(), S_OK);
  EXPECT_LT(FramesReceived().size(), 10u);
}

TEST_F(Graph, SeeksTheSourceThroughTheDownstreamPins) {
  ConnectAll();
  ComPtr<IMediaSeeking> seeking;
  ASSERT_EQ(graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(seeking.Put())), S_OK);
  LONGLONG duration = 0;
  ASSERT_EQ(seeking->GetDuration(&duration), S_OK);
  EXPECT_EQ(duration, 10 * kFrameTime);

  // While stopped, the new positions wait for the next run.
  LONGLONG start = 5 * kFrameTime;
  LONGLONG stop = 8 * kFrameTime;
  // The stop position is exclusive: 5 to 8 frame times plays frames 5, 6 and 7, announced as the
  // segment 2000000 to 3200000.
  ASSERT_EQ(seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning),
            S_OK);
  ASSERT_EQ(graph->Run(), S_OK);
  LONG code = 0;
  ASSERT_EQ(graph->WaitForCompletion(5000, &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  EXPECT_EQ(FramesReceived(), (std::vector<int>{5, 6, 7}));
  EXPECT_EQ(sink->events, (std::vector<std::string>{"segment 2000000 3200000", "eos"}));

  // While running, the stream plays anew from the new start.
  start = 2 * kFrameTime;
  stop = 4 * kFrameTime;
  // The seek also discards the earlier completion, so the next wait is for the new stream. The
  // sink's lists were not cleared and the new frames are appended. No flush events are recorded
  // here, unlike after a seek made directly on the source pin.
  ASSERT_EQ(seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning),
            S_OK);
  EXPECT_EQ(graph->GetState(), State_Running);
  ASSERT_EQ(graph->WaitForCompletion(5000, &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  graph->Stop();
  EXPECT_EQ(FramesReceived(), (std::vector<int>{5, 6, 7, 2, 3}));
  EXPECT_EQ(sink->events,
            (std::vector<std::string>{"segment 2000000 3200000", "eos", "segment 800000 1600000", "eos"}));
}

TEST_F(Graph, SourceSeekedWhileStreamingFlushesDownstreamAndStartsAgain) {
  ConnectAll();
  source->pin->paceMilliseconds = 2;
  ASSERT_EQ(graph->Run(), S_OK);
  LONGLONG start = 8 * kFrameTime;
  // This goes to the pin itself, so the graph is not told and the source has to flush and restart
  // its own stream.
  ASSERT_EQ(source->pin->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
            S_OK);
  // The flush has passed by the time the seek returns; the new stream then runs to its end.
  std::vector<std::string> events;
  for (int wait = 0; wait < 5000; ++wait) {
    {
      const CAutoLock hold(&sink->receiveLock);
      events = sink->events;
    }
    // An eos directly after an end flush has no new segment before it, so it does not count as the
    // end of the new stream.
    if (events.size() >= 2 && events.back() == "eos" && events[events.size() - 2] != "end flush") break;
    Sleep(1);
  }
  graph->Stop();
  ASSERT_GE(events.size(), 4u);
  // The size check above keeps end() - 3 in range. How much of the old stream arrived depends on
  // timing, so only the last three events are fixed, and the begin flush is searched for among
  // those before them.
  EXPECT_EQ(std::vector<std::string>(events.end() - 3, events.end()),
            (std::vector<std::string>{"end flush", "segment 3200000 4000000", "eos"}));
  EXPECT_NE(std::find(events.begin(), events.end() - 3, "begin flush"), events.end() - 3);
  const std::vector<int> frames = FramesReceived();
  ASSERT_GE(frames.size(), 2u);
  EXPECT_EQ(std::vector<int>(frames.end() - 2, frames.end()), (std::vector<int>{8, 9}));
}

TEST_F(Graph, RefusesChangesItCannotMake) {
  CSinkFilter* outsider = new CSinkFilter;
  // The graph refuses this filter and takes no reference to it, so this pointer is what keeps it
  // alive and frees it.
  ComPtr<CSinkFilter> keep(outsider);
  struct Case {
    const char* what;
    std::function<HRESULT()> call;
    HRESULT expected;
  } cases[] = {
      {"a name already taken", [&] { return graph->AddFilter(new CSinkFilter, WIDE("sink")); }, VFW_S_DUPLICATE_NAME},
      {"the same filter twice", [&] { return graph->AddFilter(sink, WIDE("again")); }, E_INVALIDARG},
      {"a pin outside the graph",
       [&] { return graph->ConnectDirect(transform->GetPin(1), &outsider->pin, nullptr); }, VFW_E_NOT_IN_GRAPH},
      {"input to output", [&] { return graph->ConnectDirect(transform->GetPin(0), source->pin, nullptr); },
       VFW_E_INVALID_DIRECTION},
      {"a filter it does not hold", [&] { return graph->RemoveFilter(outsider); }, VFW_E_NOT_FOUND},
      {"connecting while running",
       [&] {
         ConnectAll();
         graph->Pause();
         return graph->ConnectDirect(transform->GetPin(1), &sink->pin, nullptr);
       },
       VFW_E_NOT_STOPPED},
      {"removing while running", [&] { return graph->RemoveFilter(sink); }, VFW_E_NOT_STOPPED},
  };
  // The order of the cases matters: the one that connects and pauses leaves the graph paused, and
  // the removal after it is refused for that reason.
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.what;
  graph->Stop();

  ComPtr<IBaseFilter> found;
  // A taken name is a success code, not a refusal: the first case's filter was added under this
  // altered name.
  ASSERT_EQ(graph->FindFilterByName(WIDE("sink 0001"), found.Put()), S_OK);
  // Removing a filter undoes its connections.
  ASSERT_EQ(graph->RemoveFilter(sink), S_OK);
  EXPECT_FALSE(transform->OutputPin()->IsConnected());
  EXPECT_EQ(graph->FindFilterByName(WIDE("sink"), nullptr), VFW_E_NOT_FOUND);
}

TEST_F(Graph, PassThroughForwardsPositionCallsToTheUpstreamPin) {
  HRESULT hr = S_OK;
  // Made before the pins are connected, to show that the upstream pin is looked up at each call:
  // the same object fails now and works after ConnectAll.
  ComPtr<CPosPassThru> position(new CPosPassThru("test position", nullptr, &hr, transform->GetPin(0)));
  ASSERT_EQ(hr, S_OK);
  LONGLONG duration = 0;
  EXPECT_EQ(position->GetDuration(&duration), VFW_E_NOT_CONNECTED);

  ConnectAll();
  ASSERT_EQ(position->GetDuration(&duration), S_OK);
  EXPECT_EQ(duration, 10 * kFrameTime);
  LONGLONG stop = 6 * kFrameTime;
  ASSERT_EQ(position->SetPositions(nullptr, AM_SEEKING_NoPositioning, &stop, AM_SEEKING_AbsolutePositioning), S_OK);
  LONGLONG readStop = 0;
  ASSERT_EQ(source->pin->GetStopPosition(&readStop), S_OK);
  EXPECT_EQ(readStop, stop);
  // The source offers no IMediaPosition, so neither does the way to it.
  REFTIME seconds = 0;
  EXPECT_EQ(position->get_Duration(&seconds), E_NOINTERFACE);

  HRESULT noPin = S_OK;
  // A constructor cannot return a failure, so it reports through the HRESULT. The object exists
  // all the same and is released as usual.
  ComPtr<CPosPassThru> broken(new CPosPassThru("test position", nullptr, &noPin, nullptr));
  EXPECT_EQ(noPin, E_POINTER);
}

}  // namespace
