// The host's own AnalysisSink: keeps every series and shot mark the filter sends, grouped
// by segment. The filter sends each segment's series one code at a time and then its
// marks, so a code seen again starts the next segment.
#pragma once

#include <cstdint>
#include <vector>

#include "tarnwick/AnalysisSink.h"

struct CapturedMark {
  int32_t code;
  int64_t time;  // 100-ns units
  int32_t value;
};

struct CapturedSeries {
  int32_t code;
  std::vector<SeriesEntry> entries;
};

struct CapturedSegment {
  std::vector<CapturedSeries> series;  // in the order they arrived
  std::vector<CapturedMark> marks;

  // The series of this code, or null when it was not sent.
  const CapturedSeries* Find(int32_t code) const;
};

// Frame times and values of one segment, in frame order; the series share their times.
class CSeriesCapture final : public AnalysisSink {
 public:
  int32_t TARNWICK_COM_CALL QueryInterface(const InterfaceId& iid, void** object) override;
  uint32_t TARNWICK_COM_CALL AddRef() override { return 1; }
  uint32_t TARNWICK_COM_CALL Release() override { return 1; }
  int32_t TARNWICK_COM_CALL Reserved3() override { return kNotImplemented; }
  int32_t TARNWICK_COM_CALL Reserved4() override { return kNotImplemented; }
  int32_t TARNWICK_COM_CALL Reserved5() override { return kNotImplemented; }
  int32_t TARNWICK_COM_CALL Reserved6() override { return kNotImplemented; }
  int32_t TARNWICK_COM_CALL Reserved7() override { return kNotImplemented; }
  int32_t TARNWICK_COM_CALL Reserved8() override { return kNotImplemented; }
  int32_t TARNWICK_COM_CALL Reserved9() override { return kNotImplemented; }
  int32_t TARNWICK_COM_CALL Reserved10() override { return kNotImplemented; }
  int32_t TARNWICK_COM_CALL Reserved11() override { return kNotImplemented; }
  int32_t TARNWICK_COM_CALL Reserved12() override { return kNotImplemented; }
  int32_t TARNWICK_COM_CALL Reserved13() override { return kNotImplemented; }
  int32_t TARNWICK_COM_CALL PutMark(uint32_t cookie, int32_t code, int64_t time, int32_t value) override;
  int32_t TARNWICK_COM_CALL PutSeries(uint32_t cookie, int32_t code, int32_t count,
                                      const SeriesEntry* entries) override;

  const std::vector<CapturedSegment>& Segments() const { return segments_; }
  // Something sent could not be kept for want of memory.
  bool Failed() const { return failed_; }

 private:
  static constexpr int32_t kNotImplemented = static_cast<int32_t>(0x80004001u);

  std::vector<CapturedSegment> segments_;
  bool failed_ = false;
};
