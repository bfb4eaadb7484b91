// The host's callback interface for exported results, declared slot by slot. The analysis
// core includes no COM header, so the first three slots are declared with fixed-width
// types of the same widths as every COM interface's. Interfaces are classes of pure
// virtual methods with no virtual destructor, so slot N of the table is method N.
#pragma once

#include <cstddef>
#include <cstdint>

// An interface identifier as COM passes it: 16 bytes, only ever handled by reference.
struct InterfaceId {
  uint8_t bytes[16];
};
static_assert(sizeof(InterfaceId) == 16);

// One value of an exported series at the time of its frame.
struct SeriesEntry {
  int64_t time;  // 100-ns units
  int32_t value;
  uint8_t unused[4];
};
static_assert(sizeof(SeriesEntry) == 16);
static_assert(offsetof(SeriesEntry, time) == 0 && offsetof(SeriesEntry, value) == 8);

// Implemented by the host. The system calls only PutMark and PutSeries, ignores their
// results, and neither queries the sink nor holds a reference on it. Entries passed to
// PutSeries are valid only during the call.
class AnalysisSink {
 public:
  virtual int32_t QueryInterface(const InterfaceId& iid, void** object) = 0;  // slot 0
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

  // Slots 3 to 13 are the host's own; the system never calls them.
  virtual int32_t Reserved3() = 0;
  virtual int32_t Reserved4() = 0;
  virtual int32_t Reserved5() = 0;
  virtual int32_t Reserved6() = 0;
  virtual int32_t Reserved7() = 0;
  virtual int32_t Reserved8() = 0;
  virtual int32_t Reserved9() = 0;
  virtual int32_t Reserved10() = 0;
  virtual int32_t Reserved11() = 0;
  virtual int32_t Reserved12() = 0;
  virtual int32_t Reserved13() = 0;

  virtual int32_t PutMark(uint32_t cookie, int32_t code, int64_t time, int32_t value) = 0;  // 14
  virtual int32_t PutSeries(uint32_t cookie, int32_t code, int32_t count,
                            const SeriesEntry* entries) = 0;  // slot 15
};
