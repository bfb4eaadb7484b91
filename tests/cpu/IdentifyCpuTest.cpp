/*
 * Checks which SIMD features are read from recorded CPUID leaves and which processor type follows
 * from them. Each FeatureCase builds a processor, runs IdentifyFeatures on it and passes the
 * result to ChooseCpuType, so the recorded features and the choice are checked separately. The
 * remaining tests cover the vendor string and a second identification into a CpuInfo that is
 * already filled. The fixtures build on TemporaryRegistry because a stored override would
 * otherwise decide the type.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "RecordedProcessors.h"
#include "TemporaryRegistry.h"
#include "cpu/CpuFeatures.h"
#include "cpu/CpuInfo.h"

namespace {

// The processor is built by a function, so each test gets a fresh one and the table can hold plain
// functions and lambdas alike.
struct FeatureCase {
  const char* name;
  std::function<RecordedCpu()> make;
  uint32_t features;
  int type;
};

// Pentium4 reports extended leaves up to 0x80000004, so 0x80000001 is in range here. The 3DNow!
// bits must therefore be ignored because of the vendor, not because the leaf is out of reach.
RecordedCpu Pentium4ReportingExtended3DNow() {
  RecordedCpu cpu = Pentium4(1);
  cpu.leaves[0x80000001].edx = kCpuBit3DNow | kCpuBit3DNowExt;
  return cpu;
}

// SSE and SSE2 are still recorded as features, but without MMX the plain type must be chosen.
RecordedCpu SseWithoutMmx() {
  RecordedCpu cpu = PentiumIII();
  cpu.leaves[1].edx = kCpuBitSse | kCpuBitSse2;
  return cpu;
}

// Shows that SSE2 is recorded and chosen on its own bit, without SSE beside it.
RecordedCpu Sse2WithoutSse() {
  RecordedCpu cpu = PentiumIII();
  cpu.leaves[1].edx = kCpuBitMmx | kCpuBitSse2;
  return cpu;
}

// Leaf 1 would report MMX, SSE and SSE2, but the highest standard leaf is 0.
RecordedCpu NoLeafOne() {
  RecordedCpu cpu = Pentium4(1);
  // The recorded processor still answers leaf 1 when asked, so the case passes only if the limit
  // in leaf 0 is respected.
  cpu.leaves[0].eax = 0;
  return cpu;
}

// The array reference accepts only 12 characters plus the terminator, the length SetVendor copies.
// MMX in leaf 1 comes from K6_2, so it remains when the extended leaf is not used. With
// maxExtended 0x80000000, leaf 0x80000001 is filled in but lies beyond the limit.
RecordedCpu OtherVendor(const char (&vendor)[13], uint32_t family, uint32_t maxExtended) {
  RecordedCpu cpu = K6_2();
  cpu.SetVendor(vendor);
  // Puts the family in bits 8 to 11, so 5 gives 0x500; it must stay below 16.
  cpu.leaves[1].eax = family << 8;
  cpu.leaves[0x80000000].eax = maxExtended;
  cpu.leaves[0x80000001].edx = 0xC0800000;  // 3DNow!, extended 3DNow!, MMX
  return cpu;
}

// AVX2 in leaf 7, AVX and OSXSAVE in leaf 1, the SSE and AVX state saved; then one of them
// taken away.
RecordedCpu Avx2(const std::function<void(RecordedCpu&)>& change = {}) {
  RecordedCpu cpu = Pentium4(1);
  // Leaf 7 counts only if the highest standard leaf reaches it; one case lowers this to 6.
  cpu.leaves[0].eax = 7;
  cpu.leaves[1].ecx = 1u << 27 | 1u << 28;
  cpu.leaves[7].ebx = 1u << 5;
  // Bits 0 to 2 stand for the x87, SSE and AVX state; the case that sets 0x3 drops only AVX.
  cpu.xcr0 = 0x7;
  // Runs last so that it can overwrite what was set above. Calling an empty std::function would
  // throw, hence the test.
  if (change) change(cpu);
  return cpu;
}

// GoogleTest finds this by argument type and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const FeatureCase& c, std::ostream* os) { *os << c.name; }

class ChooseFromFeatures : public TemporaryRegistry,
                           public testing::WithParamInterface<FeatureCase> {};

TEST_P(ChooseFromFeatures, RecordsTheFeaturesAndPicksTheBestKernelSet) {
  const FeatureCase& c = GetParam();
  RecordedCpu cpu = c.make();
  CpuInfo info = {};
  ASSERT_EQ(IdentifyFeatures(cpu, info), 0);
  EXPECT_EQ(info.features, c.features);
  EXPECT_EQ(ChooseCpuType(info.hasCpuid, info.features), c.type);
}

constexpr uint32_t kSse2Line = SIMD_MMX | SIMD_SSE | SIMD_SSE2;

INSTANTIATE_TEST_SUITE_P(
    Processors, ChooseFromFeatures,
    testing::Values(
        FeatureCase{"IntelSse2", [] { return Pentium4(1); }, kSse2Line, kCpuTypeSse2},
        FeatureCase{"IntelIgnoresExtended3DNowBits", Pentium4ReportingExtended3DNow, kSse2Line,
                    kCpuTypeSse2},
        FeatureCase{"IntelSse", PentiumIII, SIMD_MMX | SIMD_SSE, kCpuTypeSse},
        FeatureCase{"MmxOnly", PentiumMmx, SIMD_MMX, kCpuTypeMmx},
        FeatureCase{"AmdFamily6Extended3DNow", Athlon, SIMD_MMX | SIMD_3DNOW | SIMD_3DNOWEXT,
                    kCpuType3DNowExt},
        FeatureCase{"AmdFamily5Plain3DNow", K6_2, SIMD_MMX | SIMD_3DNOW, kCpuType3DNow},
        FeatureCase{"NoMmxWhateverElse", SseWithoutMmx, SIMD_SSE | SIMD_SSE2, kCpuTypePlain},
        FeatureCase{"Sse2WithoutSse", Sse2WithoutSse, SIMD_MMX | SIMD_SSE2, kCpuTypeSse2},
        FeatureCase{"HighestStandardLeafZero", NoLeafOne, 0, kCpuTypePlain},
        FeatureCase{"UnlistedVendorFamily5",
                    [] { return OtherVendor("SomeNewMaker", 5, 0x80000001); },
                    SIMD_MMX | SIMD_3DNOW | SIMD_3DNOWEXT, kCpuType3DNowExt},
        FeatureCase{"CentaurFamily4", [] { return OtherVendor("CentaurHauls", 4, 0x80000001); },
                    SIMD_MMX, kCpuTypeMmx},
        FeatureCase{"NoExtendedLeafAbove80000000",
                    [] { return OtherVendor("CyrixInstead", 6, 0x80000000); }, SIMD_MMX,
                    kCpuTypeMmx},
        FeatureCase{"Avx2", [] { return Avx2(); }, kSse2Line | SIMD_AVX2, kCpuTypeSse2},
        FeatureCase{"Avx2StateNotSaved",
                    [] { return Avx2([](RecordedCpu& c) { c.xcr0 = 0x3; }); }, kSse2Line,
                    kCpuTypeSse2},
        FeatureCase{"Avx2WithoutOsxsave",
                    [] { return Avx2([](RecordedCpu& c) { c.leaves[1].ecx = 1u << 28; }); },
                    kSse2Line, kCpuTypeSse2},
        FeatureCase{"Avx2WithoutAvx",
                    [] { return Avx2([](RecordedCpu& c) { c.leaves[1].ecx = 1u << 27; }); },
                    kSse2Line, kCpuTypeSse2},
        FeatureCase{"Avx2BitBeyondTheHighestLeaf",
                    [] { return Avx2([](RecordedCpu& c) { c.leaves[0].eax = 6; }); }, kSse2Line,
                    kCpuTypeSse2}),
    [](const testing::TestParamInfo<FeatureCase>& info) { return std::string(info.param.name); });

using IdentifyCpuTest = TemporaryRegistry;

// The recorded leaf holds "Auth" in EBX, "enti" in EDX and "cAMD" in ECX; reading ECX before EDX
// would give "AuthcAMDenti". The explicit length of 12 avoids relying on a terminator.
TEST_F(IdentifyCpuTest, ReadsTheVendorFromEbxEdxEcx) {
  RecordedCpu cpu = Athlon();
  EXPECT_EQ(std::string(Identified(cpu).vendor, 12), "AuthenticAMD");
}

// The same info is passed to both calls, so the second shows which fields a failed identification
// overwrites and which it leaves.
TEST_F(IdentifyCpuTest, WithoutCpuidClearsTheFeaturesAndKeepsTheThreadingFields) {
  RecordedCpu ht = Pentium4(2);
  ht.processors = 2;
  ht.processMask = ht.systemMask = 0x3;
  ht.apicIds = {{0, 0}, {1, 1}};
  CpuInfo info = {};
  ASSERT_EQ(IdentifyCpu(ht, info), 0);
  ASSERT_EQ(info.htStatus, kHtEnabled);

  // The copy keeps all its leaves, so only the ID flag can make the second call fail.
  RecordedCpu old = ht;
  old.idFlagToggles = false;
  // The copy also brought along the requests of the first walk, which would hide whether the
  // second call makes its own.
  old.affinityCalls.clear();
  EXPECT_EQ(IdentifyCpu(old, info), -1);
  EXPECT_FALSE(info.hasCpuid);
  EXPECT_EQ(info.features, 0u);
  EXPECT_EQ(info.htStatus, kHtEnabled);
  EXPECT_EQ(info.logicalPerPackage, 2);
  EXPECT_EQ(info.physicalCount, 1);
  EXPECT_TRUE(old.affinityCalls.empty());
  EXPECT_EQ(ChooseCpuType(false, kSse2Line), kCpuTypePlain);
}

}  // namespace
