// A host's sink that reads every entry it is sent, so that a series shorter than its count
// is caught, and asks nothing else of the system.
#pragma once

#include <cstdint>

#include "tarnwick/AnalysisSink.h"
#include "fuzz/FuzzCheck.h"

// Folds the time and value of every mark and series entry into one running checksum. The total is
// not used here; what counts is that the memory behind the entries gets read. The remaining calls
// answer with constants and touch no state.
class ReadingSink final : public AnalysisSink {
 public:
  int32_t TARNWICK_COM_CALL QueryInterface(const InterfaceId&, void** object) override {
    *object = nullptr;
    return static_cast<int32_t>(0x80004002u);  // E_NOINTERFACE
  }
  // References are not counted and Release never deletes the sink, so its owner must keep it alive
  // for as long as calls can arrive.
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

  int32_t TARNWICK_COM_CALL PutMark(uint32_t, int32_t, int64_t time, int32_t value) override {
    // Unsigned sums wrap where signed ones could overflow: a value of -1 adds 4294967295.
    checksum_ = checksum_ + static_cast<uint64_t>(time) + static_cast<uint32_t>(value);
    return 0;
  }
  int32_t TARNWICK_COM_CALL PutSeries(uint32_t, int32_t, int32_t count,
                                      const SeriesEntry* entries) override {
    // Checked first, as the loop would pass over a negative count unnoticed.
    FUZZ_CHECK(count >= 0);
    FUZZ_CHECK(count == 0 || entries != nullptr);
    for (int32_t i = 0; i < count; ++i) {
      checksum_ = checksum_ + static_cast<uint64_t>(entries[i].time) + static_cast<uint32_t>(entries[i].value);
    }
    return 0;
  }

 private:
  // Volatile, so that the compiler must carry out each store and cannot drop the reads that feed
  // it.
  volatile uint64_t checksum_ = 0;
};
