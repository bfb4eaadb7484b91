#include "platform/System.h"

#include <dirent.h>
#include <sys/utsname.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"

namespace {

constexpr int kMaskBits = static_cast<int>(sizeof(DWORD_PTR) * 8);

DWORD_PTR MaskFromSet(const cpu_set_t& set) {
  DWORD_PTR mask = 0;
  for (int cpu = 0; cpu < kMaskBits; ++cpu) {
    if (CPU_ISSET(cpu, &set)) mask |= DWORD_PTR{1} << cpu;
  }
  return mask;
}

cpu_set_t SetFromMask(DWORD_PTR mask) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu = 0; cpu < kMaskBits; ++cpu) {
    if (mask & (DWORD_PTR{1} << cpu)) CPU_SET(cpu, &set);
  }
  return set;
}

DWORD ProcessorsOnline() {
  const long count = sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? static_cast<DWORD>(count) : 1;
}

DWORD_PTR MaskOfFirst(DWORD count) {
  return count >= static_cast<DWORD>(kMaskBits) ? ~DWORD_PTR{0} : (DWORD_PTR{1} << count) - 1;
}

// The processors online, as the kernel lists them ("0-3,8-11"); numbering may have gaps.
DWORD_PTR SystemMask() {
  std::FILE* file = std::fopen("/sys/devices/system/cpu/online", "r");
  if (file == nullptr) return MaskOfFirst(ProcessorsOnline());
  DWORD_PTR mask = 0;
  unsigned first = 0;
  unsigned last = 0;
  for (;;) {
    const int read = std::fscanf(file, "%u", &first);
    if (read != 1) break;
    last = first;
    int next = std::fgetc(file);
    if (next == '-') {
      if (std::fscanf(file, "%u", &last) != 1) break;
      next = std::fgetc(file);
    }
    for (unsigned cpu = first; cpu <= last && cpu < static_cast<unsigned>(kMaskBits); ++cpu) {
      mask |= DWORD_PTR{1} << cpu;
    }
    if (next != ',') break;
  }
  std::fclose(file);
  return mask != 0 ? mask : MaskOfFirst(ProcessorsOnline());
}

bool IsCurrentProcess(HANDLE process) { return process == GetCurrentProcess(); }

}  // namespace

void WINAPI GetSystemInfo(LPSYSTEM_INFO info) {
  if (info == nullptr) return;
  *info = SYSTEM_INFO{};
#if defined(__x86_64__)
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
  info->dwProcessorType = PROCESSOR_AMD_X8664;
#elif defined(__i386__)
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
  info->dwProcessorType = PROCESSOR_INTEL_PENTIUM;
#else
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
#endif
  const long page = sysconf(_SC_PAGESIZE);
  info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
  // Mappings are placed at page granularity here.
  info->dwAllocationGranularity = info->dwPageSize;
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<UINT_PTR>(0x10000));
  info->lpMaximumApplicationAddress =
      reinterpret_cast<LPVOID>(static_cast<UINT_PTR>(sizeof(void*) == 8 ? 0x7FFFFFFEFFFFull : 0x7FFEFFFFull));
  info->dwNumberOfProcessors = ProcessorsOnline();
  info->dwActiveProcessorMask = SystemMask();
}

HANDLE WINAPI GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }

BOOL WINAPI GetProcessAffinityMask(HANDLE process, PDWORD_PTR processMask, PDWORD_PTR systemMask) {
  if (!IsCurrentProcess(process)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (processMask == nullptr || systemMask == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) {
    SetLastError(tarnwick::platform::Win32ErrorFromErrno(errno));
    return FALSE;
  }
  *processMask = MaskFromSet(set) & SystemMask();
  *systemMask = SystemMask();
  return TRUE;
}

BOOL WINAPI SetProcessAffinityMask(HANDLE process, DWORD_PTR processMask) {
  if (!IsCurrentProcess(process)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (processMask == 0 || (processMask & ~SystemMask()) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const cpu_set_t set = SetFromMask(processMask);
  // The calling thread first, so that its failure is the call's failure.
  if (sched_setaffinity(0, sizeof set, &set) != 0) {
    SetLastError(tarnwick::platform::Win32ErrorFromErrno(errno));
    return FALSE;
  }
  // Linux keeps an affinity per thread; the process's mask is the mask of all its threads.
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(tasks)) {
      char* end = nullptr;
      const long tid = std::strtol(entry->d_name, &end, 10);
      if (end == entry->d_name || *end != '\0') continue;
      // A thread that has ended meanwhile has no mask to set.
      sched_setaffinity(static_cast<pid_t>(tid), sizeof set, &set);
    }
    closedir(tasks);
  }
  return TRUE;
}

void WINAPI Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  if (milliseconds == INFINITE) {
    for (;;) pause();
  }
  timespec wait{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
  if (info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  *info = OSVERSIONINFOA{sizeof(OSVERSIONINFOA), 0, 0, 0, VER_PLATFORM_WIN32_NT, {}};
  utsname system{};
  if (uname(&system) == 0) {
    unsigned numbers[3] = {};
    std::sscanf(system.release, "%u.%u.%u", &numbers[0], &numbers[1], &numbers[2]);
    info->dwMajorVersion = numbers[0];
    info->dwMinorVersion = numbers[1];
    info->dwBuildNumber = numbers[2];
  }
  return TRUE;
}
