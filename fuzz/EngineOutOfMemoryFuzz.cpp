// The engine script (fuzz/EngineScript.h) with the allocations failing from the Nth on:
// every failure must end in a clean result, never a crash, an exception or a leak.
//
// Input: N (16 bits), then the engine script's input.
#include <cstddef>
#include <cstdint>

#include "fuzz/EngineScript.h"
#include "tests/support/FailingAllocation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  testsupport::FailAllocationsAfter(in.Take<uint16_t>());
  RunEngineScript(in, ScriptMode{false, testsupport::PauseAllocationFailures, testsupport::ResumeAllocationFailures});
  testsupport::AllowAllocations();
  return 0;
}
