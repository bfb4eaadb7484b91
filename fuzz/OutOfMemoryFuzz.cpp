// A script with the allocations failing from the Nth on, operator new, calloc and task
// memory alike: every failure must end in a clean result, never a crash, an exception or a
// leak. Linked into each out-of-memory target with the script it runs.
//
// Input: N (16 bits), then the script's input.
#include <cstddef>
#include <cstdint>

#include "engine/AnalysisEngine.h"
#include "fuzz/OutOfMemoryScript.h"
#include "tests/support/FailingAllocation.h"

// The built-in face cascade is read once per process, by the first engine prepared with a
// picture size: here, with every allocation granted, so that every input meets the same
// process.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const auto engine = CAnalysisEngine::Create()) {
    engine->SetFrameSize(24, 24);
    (void)engine->Prepare();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  testsupport::FailAllocationsAfter(in.Take<uint16_t>());
  RunOutOfMemoryScript(in, ScriptMode{false, testsupport::PauseAllocationFailures,
                                      testsupport::ResumeAllocationFailures});
  testsupport::AllowAllocations();
  return 0;
}
