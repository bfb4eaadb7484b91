#include "tests/support/RecordingSink.h"

#include <new>
#include <utility>

namespace testsupport {

namespace {

constexpr int32_t kOutOfMemory = static_cast<int32_t>(0x8007000Eu);  // E_OUTOFMEMORY

}  // namespace

int32_t TARNWICK_COM_CALL CRecordingSink::QueryInterface(const InterfaceId&, void** object) {
  *object = nullptr;
  return static_cast<int32_t>(0x80004002u);  // E_NOINTERFACE
}

// A host without the memory to keep a call says so, as hosts do, rather than throw into
// the system.
int32_t TARNWICK_COM_CALL CRecordingSink::PutMark(uint32_t cookie, int32_t code, int64_t time, int32_t value) {
  try {
    calls.push_back({true, cookie, code, {time}, {value}});
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  return 0;
}

int32_t TARNWICK_COM_CALL CRecordingSink::PutSeries(uint32_t cookie, int32_t code, int32_t count,
                                                   const SeriesEntry* entries) {
  try {
    Call call{false, cookie, code, {}, {}};
    for (int32_t i = 0; i < count; ++i) {
      call.times.push_back(entries[i].time);
      call.values.push_back(entries[i].value);
    }
    calls.push_back(std::move(call));
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  return 0;
}

}  // namespace testsupport
