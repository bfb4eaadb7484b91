#include "tests/support/RecordingSink.h"

#include <utility>

namespace testsupport {

int32_t TARNWICK_COM_CALL RecordingSink::QueryInterface(const InterfaceId&, void** object) {
  *object = nullptr;
  return static_cast<int32_t>(0x80004002u);  // E_NOINTERFACE
}

int32_t TARNWICK_COM_CALL RecordingSink::PutMark(uint32_t cookie, int32_t code, int64_t time, int32_t value) {
  calls.push_back({true, cookie, code, {time}, {value}});
  return 0;
}

int32_t TARNWICK_COM_CALL RecordingSink::PutSeries(uint32_t cookie, int32_t code, int32_t count,
                                                   const SeriesEntry* entries) {
  Call call{false, cookie, code, {}, {}};
  for (int32_t i = 0; i < count; ++i) {
    call.times.push_back(entries[i].time);
    call.values.push_back(entries[i].value);
  }
  calls.push_back(std::move(call));
  return 0;
}

}  // namespace testsupport
