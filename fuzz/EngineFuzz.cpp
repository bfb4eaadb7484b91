// The engine on arbitrary input, every check on (fuzz/EngineScript.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/EngineScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  RunEngineScript(in, ScriptMode{});
  return 0;
}
