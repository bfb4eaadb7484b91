#include <gtest/gtest.h>
#include <sched.h>

#include <string>

#include "TemporaryRegistry.h"
#include "cpu/CpuInfo.h"

namespace {

using NativeCpu = TemporaryRegistry;

cpu_set_t CurrentAffinity() {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
  return set;
}

TEST_F(NativeCpu, AgreesWithTheCompilersOwnDetection) {
  ASSERT_EQ(IdentifyCpu(), 0);
  EXPECT_EQ(g_cpuInfo.hasMmx, __builtin_cpu_supports("mmx") != 0);
  EXPECT_EQ(g_cpuInfo.hasSse, __builtin_cpu_supports("sse") != 0);
  EXPECT_EQ(g_cpuInfo.hasSse2, __builtin_cpu_supports("sse2") != 0);
  const std::string vendor(g_cpuInfo.vendor, 12);
  if (__builtin_cpu_is("intel")) {
    EXPECT_EQ(vendor, "GenuineIntel");
  }
  if (__builtin_cpu_is("amd")) {
    EXPECT_EQ(vendor, "AuthenticAMD");
  }
  EXPECT_GE(g_cpuInfo.htStatus, HtNotCapable);
  EXPECT_LE(g_cpuInfo.htStatus, HtCannotDetect);
  // Every x86-64 processor has SSE2.
  EXPECT_EQ(ChooseCpuType(), CpuTypeSse2);
}

// The walk pins the process to each processor in turn; it must leave the mask as it was,
// whether or not it is narrower than the system's.
TEST_F(NativeCpu, LeavesTheAffinityMaskAsItWas) {
  const cpu_set_t original = CurrentAffinity();
  int first = 0;
  while (!CPU_ISSET(first, &original)) ++first;
  cpu_set_t single;
  CPU_ZERO(&single);
  CPU_SET(first, &single);

  for (const cpu_set_t* mask : {&original, const_cast<const cpu_set_t*>(&single)}) {
    ASSERT_EQ(sched_setaffinity(0, sizeof(*mask), mask), 0);
    ASSERT_EQ(IdentifyCpu(), 0);
    const cpu_set_t after = CurrentAffinity();
    EXPECT_TRUE(CPU_EQUAL(&after, mask));
  }
  sched_setaffinity(0, sizeof(original), &original);
}

}  // namespace
