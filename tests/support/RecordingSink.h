// A host's sink that keeps every call the export makes, in the order it came, with copies of
// the entries, and asks nothing else of the system. Copying reads every entry, so that a
// series shorter than its count shows under AddressSanitizer.
#pragma once

#include <cstdint>
#include <vector>

#include "tarnwick/AnalysisSink.h"

namespace testsupport {

class CRecordingSink final : public AnalysisSink {
 public:
  struct Call {
    bool isMark;
    uint32_t cookie;
    int32_t code;
    std::vector<int64_t> times;  // one for a mark
    std::vector<int32_t> values;
  };

  int32_t TARNWICK_COM_CALL QueryInterface(const InterfaceId& iid, void** object) override;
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

  int32_t TARNWICK_COM_CALL PutMark(uint32_t cookie, int32_t code, int64_t time, int32_t value) override;
  int32_t TARNWICK_COM_CALL PutSeries(uint32_t cookie, int32_t code, int32_t count,
                                      const SeriesEntry* entries) override;

  std::vector<Call> calls;
};

}  // namespace testsupport
