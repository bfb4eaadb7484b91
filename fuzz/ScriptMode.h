// How a fuzz script runs: with every check, or with allocations failing. Then what the
// system could not allocate is missing from its results (a size not taken, a segment not
// exported whole), so only what must survive that is checked: no crash, no leak, no
// exception, and results whose counts match their lists; and the harness's own work is
// kept out of the failing allocations.
#pragma once

struct ScriptMode {
  bool allChecks = true;
  // Set by a target that makes allocations fail.
  void (*pauseFailures)() = nullptr;
  void (*resumeFailures)() = nullptr;
};

// The harness's own work inside a script: its allocations neither count nor fail.
class HarnessWork {
 public:
  explicit HarnessWork(const ScriptMode& mode) : mode_(mode) {
    if (mode_.pauseFailures != nullptr) mode_.pauseFailures();
  }
  ~HarnessWork() {
    if (mode_.resumeFailures != nullptr) mode_.resumeFailures();
  }
  HarnessWork(const HarnessWork&) = delete;
  HarnessWork& operator=(const HarnessWork&) = delete;

 private:
  const ScriptMode& mode_;
};
