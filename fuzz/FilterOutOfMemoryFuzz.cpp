// The filter's creation, connections and receive path (fuzz/MediaSamplesScript.h) with the
// allocations failing from the Nth on, task memory among them: every failure must end in a
// clean error, never a crash, an exception or a leak.
//
// Input: N (16 bits), then the media-sample script's input.
#include <cstddef>
#include <cstdint>

#include "fuzz/MediaSamplesScript.h"
#include "tests/support/FailingAllocation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  testsupport::FailAllocationsAfter(in.Take<uint16_t>());
  RunMediaSamplesScript(in, ScriptMode{false, testsupport::PauseAllocationFailures, testsupport::ResumeAllocationFailures});
  testsupport::AllowAllocations();
  return 0;
}
