// A host's sink that records what the export sends it.
#pragma once

#include <cstdint>
#include <vector>

#include "tarnwick/AnalysisSink.h"

// Each Put call appends its cookie to one shared list, so cookies holds marks and series in
// arrival order, while the rest of what a call carries goes to lists kept per kind of call.
// codes[i], seriesTimes[i] and seriesValues[i] therefore belong to the same PutSeries call, but
// cookies[i] need not.
class RecordingSink : public AnalysisSink {
 public:
  int32_t TARNWICK_COM_CALL QueryInterface(const InterfaceId&, void** object) override {
    *object = nullptr;
    return static_cast<int32_t>(0x80004002);  // no interface
  }
  // The count stays at 1 and Release frees nothing: the code that creates the sink owns it and
  // must outlive its use.
  uint32_t TARNWICK_COM_CALL AddRef() override { return 1; }
  uint32_t TARNWICK_COM_CALL Release() override { return 1; }
  int32_t TARNWICK_COM_CALL Reserved3() override { return 0; }
  int32_t TARNWICK_COM_CALL Reserved4() override { return 0; }
  int32_t TARNWICK_COM_CALL Reserved5() override { return 0; }
  int32_t TARNWICK_COM_CALL Reserved6() override { return 0; }
  int32_t TARNWICK_COM_CALL Reserved7() override { return 0; }
  int32_t TARNWICK_COM_CALL Reserved8() override { return 0; }
  int32_t TARNWICK_COM_CALL Reserved9() override { return 0; }
  int32_t TARNWICK_COM_CALL Reserved10() override { return 0; }
  int32_t TARNWICK_COM_CALL Reserved11() override { return 0; }
  int32_t TARNWICK_COM_CALL Reserved12() override { return 0; }
  int32_t TARNWICK_COM_CALL Reserved13() override { return 0; }

  int32_t TARNWICK_COM_CALL PutMark(uint32_t cookie, int32_t, int64_t time, int32_t) override {
    cookies.push_back(cookie);
    markTimes.push_back(time);
    return 0;
  }
  int32_t TARNWICK_COM_CALL PutSeries(uint32_t cookie, int32_t code, int32_t count,
                                      const SeriesEntry* entries) override {
    cookies.push_back(cookie);
    codes.push_back(code);
    // The entries are copied, so the record does not depend on the caller's array. A count of zero
    // still adds empty lists, keeping the indexes in step with codes.
    std::vector<int64_t> times;
    std::vector<int32_t> values;
    for (int32_t i = 0; i < count; ++i) {
      times.push_back(entries[i].time);
      values.push_back(entries[i].value);
    }
    seriesTimes.push_back(times);
    seriesValues.push_back(values);
    return 0;
  }

  std::vector<uint32_t> cookies;
  std::vector<int32_t> codes;
  std::vector<std::vector<int64_t>> seriesTimes;
  std::vector<std::vector<int32_t>> seriesValues;
  std::vector<int64_t> markTimes;
};
