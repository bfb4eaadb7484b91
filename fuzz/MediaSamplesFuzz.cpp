// The filter's receive path on arbitrary types and samples, every check on
// (fuzz/MediaSamplesScript.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/MediaSamplesScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  RunMediaSamplesScript(in, ScriptMode{});
  return 0;
}
