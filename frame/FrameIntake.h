// The frame intake: the one place where decoded pictures enter the analysis. Each input
// sample is compacted when its rows are wider than the visible picture, halved for large
// pictures, converted to luminance in the engine's current grey buffer and analysed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "frame/FrameGeometry.h"
#include "platform/FilterInterfaces.h"

class CAnalysisEngine;

class FrameIntake {
 public:
  // Analyses the sample's picture and records its times in lastStart and lastStop. S_OK
  // after an analysed frame; otherwise nothing is analysed and nothing recorded:
  // GetPointer's failure, E_INVALIDARG for a sample shorter than its picture or rows that
  // do not hold the pixel format, E_UNEXPECTED when the engine lacks buffers of the
  // geometry's working size, E_OUTOFMEMORY when no compaction buffer can be had.
  HRESULT Analyse(IMediaSample* sample, const FrameGeometry& geometry, CAnalysisEngine& engine,
                  REFERENCE_TIME& lastStart, REFERENCE_TIME& lastStop) noexcept;

 private:
  // Rows packed at the visible row length; kept across samples and grown on demand.
  uint8_t* CompactionBuffer(std::size_t bytes) noexcept;

  std::unique_ptr<uint8_t[]> compaction_;
  std::size_t compactionBytes_ = 0;
};
