#include "platform/VirtualMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"

namespace {

// Regions by base address, with their lengths: munmap needs the length that MEM_RELEASE
// does not pass.
std::mutex regionsLock;
std::map<UINT_PTR, SIZE_T>& Regions() {
  static std::map<UINT_PTR, SIZE_T> regions;
  return regions;
}

bool ProtectionFlags(DWORD protect, int& flags) {
  switch (protect) {
    case PAGE_NOACCESS: flags = PROT_NONE; return true;
    case PAGE_READONLY: flags = PROT_READ; return true;
    case PAGE_READWRITE: flags = PROT_READ | PROT_WRITE; return true;
    case PAGE_EXECUTE: flags = PROT_EXEC; return true;
    case PAGE_EXECUTE_READ: flags = PROT_READ | PROT_EXEC; return true;
    case PAGE_EXECUTE_READWRITE: flags = PROT_READ | PROT_WRITE | PROT_EXEC; return true;
    default: return false;
  }
}

}  // namespace

LPVOID WINAPI VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect) {
  int flags = 0;
  if (size == 0 || !ProtectionFlags(protect, flags) || !(allocationType & MEM_COMMIT) ||
      (allocationType & ~(MEM_COMMIT | MEM_RESERVE)) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (address != nullptr) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return nullptr;
  }
  const SIZE_T page = static_cast<SIZE_T>(sysconf(_SC_PAGESIZE));
  if (size > ~SIZE_T{0} - page) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const SIZE_T length = (size + page - 1) / page * page;
  void* base = mmap(nullptr, length, flags, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const std::lock_guard hold(regionsLock);
  Regions()[reinterpret_cast<UINT_PTR>(base)] = length;
  return base;
}

BOOL WINAPI VirtualFree(LPVOID address, SIZE_T size, DWORD freeType) {
  if (freeType != MEM_RELEASE || size != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::lock_guard hold(regionsLock);
  auto& regions = Regions();
  const auto it = regions.find(reinterpret_cast<UINT_PTR>(address));
  if (it == regions.end()) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  munmap(address, it->second);
  regions.erase(it);
  return TRUE;
}
