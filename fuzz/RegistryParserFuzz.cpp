// The registry file's parser on arbitrary text. Text it accepts must come back from its
// own written form unchanged: writing and reading again may lose or alter no value.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ErrorCodes.h"
#include "platform/RegistryStore.h"

using tarnwick::platform::RegistryStore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  RegistryStore store;
  if (store.Parse(text) != ERROR_SUCCESS) return 0;

  const std::string written = store.Format();
  RegistryStore reread;
  if (reread.Parse(written) != ERROR_SUCCESS) std::abort();
  if (reread.Format() != written) std::abort();
  return 0;
}
