#include "cpu/CpuType.h"
#include "platform/ErrorCodes.h"
#include "platform/Registry.h"

bool ReadCpuTypeOverride(uint32_t& mask) {
  mask = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quillmark", 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS)
    return false;
  // Read whatever type the value has: a shorter value fills the low bytes, a longer one
  // does not fit and fails the read.
  DWORD value = 0;
  DWORD size = sizeof(value);
  const LONG status =
      RegQueryValueExA(key, "ENC_CPUTYPE", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return false;
  mask = value;
  return true;
}
