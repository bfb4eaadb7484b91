/*
 * Checks the processor, affinity and memory calls against what the operating system itself
 * reports. The affinity tests change the running process, so they read its mask first, compare it
 * with the thread's own through ThreadMask, and put it back or confirm that it never moved. The
 * memory test follows one block from allocation through refused releases to the one that succeeds.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <thread>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/System.h"
#include "platform/VirtualMemory.h"

namespace {

TEST(SystemInfo, CountsTheProcessorsOnline) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  EXPECT_EQ(info.dwNumberOfProcessors, static_cast<DWORD>(sysconf(_SC_NPROCESSORS_ONLN)));
  EXPECT_EQ(info.dwPageSize, static_cast<DWORD>(sysconf(_SC_PAGESIZE)));
  EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
}

// Asks the system about the calling thread, bypassing the functions under test. Processors from 64
// up do not fit the mask and are left out. The shifted one is of type DWORD_PTR because an int
// could not be shifted that far.
DWORD_PTR ThreadMask() {
  cpu_set_t set;
  sched_getaffinity(0, sizeof set, &set);
  DWORD_PTR mask = 0;
  for (int cpu = 0; cpu < 64; ++cpu) {
    if (CPU_ISSET(cpu, &set)) mask |= DWORD_PTR{1} << cpu;
  }
  return mask;
}

TEST(ProcessAffinity, MovesEveryThreadAndRestores) {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
  ASSERT_NE(process, 0u);
  EXPECT_EQ(process & ~system, 0u);
  EXPECT_EQ(process, ThreadMask());

  // Adding 1 to the complement negates the mask, and the AND then keeps its lowest set bit: 1100
  // gives 0100.
  const DWORD_PTR lowest = process & (~process + 1);
  ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), lowest));
  EXPECT_EQ(ThreadMask(), lowest);
  // A thread started before the call was moved with the caller.
  DWORD_PTR seen = 0;
  std::thread([&] { seen = ThreadMask(); }).join();
  EXPECT_EQ(seen, lowest);
  // Later tests share this process, so the full mask has to be restored.
  ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), process));
  EXPECT_EQ(ThreadMask(), process);
}

TEST(ProcessAffinity, RefusesEmptyOrForeignMasksAndHandles) {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
  struct Case {
    HANDLE handle;
    DWORD_PTR mask;
    DWORD error;
  };
  const Case cases[] = {
      {GetCurrentProcess(), 0, ERROR_INVALID_PARAMETER},
      {GetCurrentProcess(), ~system, ERROR_INVALID_PARAMETER},
      {nullptr, process, ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    // Clearing the error first makes sure that the code read below comes from this call and not
    // from the previous row.
    SetLastError(0);
    EXPECT_FALSE(SetProcessAffinityMask(c.handle, c.mask));
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(ThreadMask(), process);
}

TEST(VirtualMemory, CommitsZeroedPagesAndReleasesOnlyWholeRegions) {
  // Not a whole number of 4096-byte pages: it takes 25 of them, the last only partly used.
  constexpr SIZE_T size = 100000;
  auto* block = static_cast<BYTE*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(block, nullptr);
  // The step is smaller than a page, so the loop reads from all of them.
  for (SIZE_T i = 0; i < size; i += 997) ASSERT_EQ(block[i], 0) << i;
  block[size - 1] = 7;
  // A release must name the start of the region, and its size must be 0; the two refused calls
  // break one rule each.
  EXPECT_FALSE(VirtualFree(block + 4096, 0, MEM_RELEASE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
  EXPECT_FALSE(VirtualFree(block, size, MEM_RELEASE));
  EXPECT_TRUE(VirtualFree(block, 0, MEM_RELEASE));
  EXPECT_FALSE(VirtualFree(block, 0, MEM_RELEASE));
  EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_COMMIT, PAGE_READWRITE), nullptr);
}

}  // namespace
