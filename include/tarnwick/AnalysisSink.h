// The host's callback interface for exported results, declared slot by slot. The analysis
// core includes no COM header, so the first three slots are declared with fixed-width
// types of the same widths as every COM interface's, and the calling convention is named
// here: COM's, which on 32-bit Windows is __stdcall (the callee removes the arguments).
// Interfaces are classes of pure virtual methods with no virtual destructor, so slot N of
// the table is method N. A class that implements the sink declares its methods with
// TARNWICK_COM_CALL too.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#define TARNWICK_COM_CALL __stdcall
#else
#define TARNWICK_COM_CALL
#endif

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
  virtual int32_t TARNWICK_COM_CALL QueryInterface(const InterfaceId& iid, void** object) = 0;  // slot 0
  virtual uint32_t TARNWICK_COM_CALL AddRef() = 0;
  virtual uint32_t TARNWICK_COM_CALL Release() = 0;

  // Slots 3 to 13 are the host's own; the system never calls them.
  virtual int32_t TARNWICK_COM_CALL Reserved3() = 0;
  virtual int32_t TARNWICK_COM_CALL Reserved4() = 0;
  virtual int32_t TARNWICK_COM_CALL Reserved5() = 0;
  virtual int32_t TARNWICK_COM_CALL Reserved6() = 0;
  virtual int32_t TARNWICK_COM_CALL Reserved7() = 0;
  virtual int32_t TARNWICK_COM_CALL Reserved8() = 0;
  virtual int32_t TARNWICK_COM_CALL Reserved9() = 0;
  virtual int32_t TARNWICK_COM_CALL Reserved10() = 0;
  virtual int32_t TARNWICK_COM_CALL Reserved11() = 0;
  virtual int32_t TARNWICK_COM_CALL Reserved12() = 0;
  virtual int32_t TARNWICK_COM_CALL Reserved13() = 0;

  virtual int32_t TARNWICK_COM_CALL PutMark(uint32_t cookie, int32_t code, int64_t time,
                                            int32_t value) = 0;  // slot 14
  virtual int32_t TARNWICK_COM_CALL PutSeries(uint32_t cookie, int32_t code, int32_t count,
                                              const SeriesEntry* entries) = 0;  // slot 15
};
