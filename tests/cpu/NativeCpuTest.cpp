#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "TemporaryRegistry.h"
#include "cpu/CpuAccess.h"
#include "cpu/CpuFeatures.h"
#include "cpu/CpuInfo.h"
#include "cpu/CpuType.h"

namespace {

using NativeCpu = TemporaryRegistry;

// The process's affinity: the processors it may run on.
#ifdef _WIN32
using Affinity = DWORD_PTR;

Affinity CurrentAffinity() {
  DWORD_PTR process = 0, system = 0;
  EXPECT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
  return process;
}
bool SetAffinity(const Affinity& mask) { return SetProcessAffinityMask(GetCurrentProcess(), mask) != 0; }
Affinity FirstProcessorOf(const Affinity& mask) { return mask & (~mask + 1); }
#else
struct Affinity {
  cpu_set_t set;
  bool operator==(const Affinity& other) const { return CPU_EQUAL(&set, &other.set); }
};

Affinity CurrentAffinity() {
  Affinity mask;
  CPU_ZERO(&mask.set);
  EXPECT_EQ(sched_getaffinity(0, sizeof(mask.set), &mask.set), 0);
  return mask;
}
bool SetAffinity(const Affinity& mask) { return sched_setaffinity(0, sizeof(mask.set), &mask.set) == 0; }
Affinity FirstProcessorOf(const Affinity& mask) {
  int first = 0;
  while (!CPU_ISSET(first, &mask.set)) ++first;
  Affinity single;
  CPU_ZERO(&single.set);
  CPU_SET(first, &single.set);
  return single;
}
#endif

TEST_F(NativeCpu, AgreesWithTheCompilersOwnDetection) {
  const CpuInfo& info = ProcessorInfo();
  ASSERT_TRUE(info.hasCpuid);
  EXPECT_EQ((info.features & SIMD_MMX) != 0, __builtin_cpu_supports("mmx") != 0);
  EXPECT_EQ((info.features & SIMD_SSE) != 0, __builtin_cpu_supports("sse") != 0);
  EXPECT_EQ((info.features & SIMD_SSE2) != 0, __builtin_cpu_supports("sse2") != 0);
  // The compiler's own check also asks the operating system whether it saves the AVX state.
  EXPECT_EQ((info.features & SIMD_AVX2) != 0, __builtin_cpu_supports("avx2") != 0);
  const std::string vendor(info.vendor, 12);
  if (__builtin_cpu_is("intel")) {
    EXPECT_EQ(vendor, "GenuineIntel");
  }
  if (__builtin_cpu_is("amd")) {
    EXPECT_EQ(vendor, "AuthenticAMD");
  }
  EXPECT_GE(info.htStatus, kHtNotCapable);
  EXPECT_LE(info.htStatus, kHtCannotDetect);
  EXPECT_EQ(CpuFeatures(), info.features);
  // Every x86-64 processor has SSE2, and so has every one the 32-bit Windows build runs on.
  EXPECT_EQ(ChooseCpuType(), kCpuTypeSse2);
}

// The walk pins the process to each processor in turn; it must leave the mask as it was,
// whether or not it is narrower than the system's.
TEST_F(NativeCpu, LeavesTheAffinityMaskAsItWas) {
  const Affinity original = CurrentAffinity();
  const Affinity single = FirstProcessorOf(original);

  for (const Affinity* mask : {&original, &single}) {
    ASSERT_TRUE(SetAffinity(*mask));
    CpuInfo info = {};
    ASSERT_EQ(IdentifyCpu(NativeCpuAccess(), info), 0);
    EXPECT_TRUE(CurrentAffinity() == *mask);
  }
  SetAffinity(original);
}

// Threads that ask at once all see the one record, identified once.
TEST_F(NativeCpu, IsIdentifiedOnceForAllThreads) {
  std::vector<const CpuInfo*> records(8);
  std::vector<uint32_t> features(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < records.size(); ++i)
    threads.emplace_back([&, i] {
      features[i] = CpuFeatures();
      records[i] = &ProcessorInfo();
    });
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i], &ProcessorInfo());
    EXPECT_EQ(features[i], ProcessorInfo().features);
  }
}

// Run in a process of their own: the features are fixed by the first call of the process.
class FixedFeatures : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Exits with 0 when every check holds, else prints the first that failed.
#define EXIT_UNLESS(condition)                 \
  if (!(condition)) {                          \
    std::fputs(#condition "\n", stderr);       \
    std::exit(1);                              \
  }

TEST_F(FixedFeatures, ForcingBeforeTheFirstUseOnlyTakesFeaturesAway) {
  EXPECT_EXIT(
      {
#ifndef _WIN32
        // The registry of a name no test writes: no override.
        setenv("TARNWICK_REGISTRY", (testing::TempDir() + "tarnwick-cpu-none.reg").c_str(), 1);
#endif
        const uint32_t processor = ProcessorInfo().features;
        EXIT_UNLESS((processor & SIMD_MMX) != 0);
        EXIT_UNLESS(ForceCpuFeatures(SIMD_MMX | SIMD_3DNOW | 0x80000000u));
        EXIT_UNLESS(CpuFeatures() == (SIMD_MMX | (processor & SIMD_3DNOW)));
        EXIT_UNLESS(ChooseCpuType() == ((processor & SIMD_3DNOW) ? kCpuType3DNow : kCpuTypeMmx));
        EXIT_UNLESS(!ForceCpuFeatures(0));
        EXIT_UNLESS(CpuFeatures() == (SIMD_MMX | (processor & SIMD_3DNOW)));
        EXIT_UNLESS(ProcessorInfo().features == processor);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(FixedFeatures, TheFirstUseFixesThem) {
  EXPECT_EXIT(
      {
        const uint32_t features = CpuFeatures();
        EXIT_UNLESS(features == ProcessorInfo().features);
        EXIT_UNLESS(!ForceCpuFeatures(0));
        EXIT_UNLESS(CpuFeatures() == features);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
