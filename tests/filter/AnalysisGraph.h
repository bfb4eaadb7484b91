// The analysis filter between a source that pushes pictures and a sink that records what
// the filter delivers, connected pin to pin and run without a graph manager.
#pragma once

#include <cstdint>
#include <vector>

#include "filter/AnalysisFilter.h"
#include "filter/base/BaseFilter.h"
#include "filter/base/OutputPin.h"
#include "tests/filter/base/TestFilters.h"

namespace analysis_graph {

class FrameSource;

class FramePin final : public CBaseOutputPin {
 public:
  FramePin(FrameSource* filter, CCritSec* lock);
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) override;

  CMediaType offered;
};

// Pushes pictures given as packed rows into buffers of the offered type's stride, with
// the padding of each row filled with kPadding.
class FrameSource final : public CBaseFilter {
 public:
  static constexpr BYTE kPadding = 0xCD;

  explicit FrameSource(const AM_MEDIA_TYPE& type);
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? &pin : nullptr; }

  // Rows are written from the first buffer row on, in the order given.
  HRESULT Push(const std::vector<uint8_t>& packed, int rows, REFERENCE_TIME start, REFERENCE_TIME stop);

  CCritSec lock;
  FramePin pin;
};

// Source, analysis filter and sink for one input type; stopped and taken apart on
// destruction.
class Graph {
 public:
  explicit Graph(const AM_MEDIA_TYPE& type);
  ~Graph();
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;

  HRESULT ConnectInput();
  HRESULT ConnectOutput();
  HRESULT Run();
  void Stop();

  CAnalysisFilter* filter = nullptr;  // one reference held
  IAnalysisControl* control = nullptr;
  FrameSource* source;
  testfilters::SinkFilter* sink;  // records what the filter delivers
};

}  // namespace analysis_graph
