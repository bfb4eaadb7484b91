// The analysis filter between a source that offers one media type and a sink that records
// what the filter delivers, connected pin to pin and run without a graph manager, on the
// caller's thread. Pictures go through the source's allocator and output pin (Push), or a
// sample of the caller's own goes straight to the filter's input pin (Receive), so that its
// buffer, length and type are exactly the caller's.
#pragma once

#include "filter/AnalysisFilter.h"
#include "tests/support/TestFilters.h"

namespace testsupport {

// Source, analysis filter and sink; stopped and taken apart on destruction.
class AnalysisGraph {
 public:
  // How samples reach the filter: pushed through the source's allocator and output pin, or
  // received straight from the caller (Receive), when the source's buffers go unused and
  // are one byte whatever the type.
  enum class Feed { kPushed, kReceived };

  // Nothing offered until ConnectInput(type).
  explicit AnalysisGraph(Feed feed = Feed::kPushed);
  explicit AnalysisGraph(const AM_MEDIA_TYPE& type, Feed feed = Feed::kPushed);
  ~AnalysisGraph();
  AnalysisGraph(const AnalysisGraph&) = delete;
  AnalysisGraph& operator=(const AnalysisGraph&) = delete;

  bool Created() const { return filter != nullptr; }
  // Connects the input with the type the source offers.
  HRESULT ConnectInput();
  // Stops the filters, takes the input apart and has the source offer this type alone.
  HRESULT Offer(const AM_MEDIA_TYPE& type);
  // Offer, then ConnectInput().
  HRESULT ConnectInput(const AM_MEDIA_TYPE& type);
  HRESULT ConnectOutput();
  HRESULT Run();
  void Stop();
  // The sample goes straight to the filter's input pin.
  HRESULT Receive(IMediaSample* sample);

  CAnalysisFilter* filter = nullptr;  // one reference held
  IAnalysisControl* control = nullptr;
  CPushSource* source;
  CSinkFilter* sink;  // takes video of any subtype

 private:
  void Disconnect();
};

}  // namespace testsupport
