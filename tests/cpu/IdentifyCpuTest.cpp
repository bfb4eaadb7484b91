#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "RecordedProcessors.h"
#include "TemporaryRegistry.h"
#include "cpu/CpuInfo.h"

namespace {

struct FeatureCase {
  const char* name;
  std::function<RecordedCpu()> make;
  int type;
  bool mmx, sse, sse2, amd3DNow, amd3DNowExt;
};

RecordedCpu Pentium4ReportingExtended3DNow() {
  RecordedCpu cpu = Pentium4(1);
  cpu.leaves[0x80000001].edx = kCpuBit3DNow | kCpuBit3DNowExt;
  return cpu;
}

RecordedCpu SseWithoutMmx() {
  RecordedCpu cpu = PentiumIII();
  cpu.leaves[1].edx = kCpuBitSse | kCpuBitSse2;
  return cpu;
}

RecordedCpu OtherVendor(const char (&vendor)[13], uint32_t family, uint32_t maxExtended) {
  RecordedCpu cpu = K6_2();
  cpu.SetVendor(vendor);
  cpu.leaves[1].eax = family << 8;
  cpu.leaves[0x80000000].eax = maxExtended;
  cpu.leaves[0x80000001].edx = 0xC0800000;  // 3DNow!, extended 3DNow!, MMX
  return cpu;
}

void PrintTo(const FeatureCase& c, std::ostream* os) { *os << c.name; }

class ChooseFromFeatures : public TemporaryRegistry,
                           public testing::WithParamInterface<FeatureCase> {};

TEST_P(ChooseFromFeatures, RecordsTheFlagsAndPicksTheBestKernelSet) {
  const FeatureCase& c = GetParam();
  RecordedCpu cpu = c.make();
  EXPECT_EQ(ChooseCpuType(cpu), c.type);
  EXPECT_EQ(g_cpuInfo.hasMmx, c.mmx);
  EXPECT_EQ(g_cpuInfo.hasSse, c.sse);
  EXPECT_EQ(g_cpuInfo.hasSse2, c.sse2);
  EXPECT_EQ(g_cpuInfo.has3DNow, c.amd3DNow);
  EXPECT_EQ(g_cpuInfo.has3DNowExt, c.amd3DNowExt);
}

INSTANTIATE_TEST_SUITE_P(
    Processors, ChooseFromFeatures,
    testing::Values(
        FeatureCase{"IntelSse2", [] { return Pentium4(1); }, CpuTypeSse2, 1, 1, 1, 0, 0},
        FeatureCase{"IntelIgnoresExtended3DNowBits", Pentium4ReportingExtended3DNow,
                    CpuTypeSse2, 1, 1, 1, 0, 0},
        FeatureCase{"IntelSse", PentiumIII, CpuTypeSse, 1, 1, 0, 0, 0},
        FeatureCase{"MmxOnly", PentiumMmx, CpuTypeMmx, 1, 0, 0, 0, 0},
        FeatureCase{"AmdFamily6Extended3DNow", Athlon, CpuType3DNowExt, 1, 0, 0, 1, 1},
        FeatureCase{"AmdFamily5Plain3DNow", K6_2, CpuType3DNow, 1, 0, 0, 1, 0},
        FeatureCase{"NoMmxWhateverElse", SseWithoutMmx, CpuTypePlain, 0, 1, 1, 0, 0},
        FeatureCase{"UnlistedVendorFamily5",
                    [] { return OtherVendor("SomeNewMaker", 5, 0x80000001); }, CpuType3DNowExt,
                    1, 0, 0, 1, 1},
        FeatureCase{"CentaurFamily4", [] { return OtherVendor("CentaurHauls", 4, 0x80000001); },
                    CpuTypeMmx, 1, 0, 0, 0, 0},
        FeatureCase{"NoExtendedLeafAbove80000000",
                    [] { return OtherVendor("CyrixInstead", 6, 0x80000000); }, CpuTypeMmx, 1,
                    0, 0, 0, 0}),
    [](const testing::TestParamInfo<FeatureCase>& info) { return std::string(info.param.name); });

using IdentifyCpuTest = TemporaryRegistry;

TEST_F(IdentifyCpuTest, ReadsTheVendorFromEbxEdxEcx) {
  RecordedCpu cpu = Athlon();
  ASSERT_EQ(IdentifyCpu(cpu), 0);
  EXPECT_EQ(std::string(g_cpuInfo.vendor, 12), "AuthenticAMD");
}

TEST_F(IdentifyCpuTest, WithoutCpuidClearsTheFlagsAndKeepsTheThreadingFields) {
  RecordedCpu ht = Pentium4(2);
  ht.processors = 2;
  ht.processMask = ht.systemMask = 0x3;
  ht.apicIds = {{0, 0}, {1, 1}};
  ASSERT_EQ(IdentifyCpu(ht), 0);
  ASSERT_EQ(g_cpuInfo.htStatus, HtEnabled);

  RecordedCpu old = ht;
  old.idFlagToggles = false;
  old.affinityCalls.clear();
  EXPECT_EQ(IdentifyCpu(old), -1);
  EXPECT_FALSE(g_cpuInfo.hasMmx || g_cpuInfo.hasSse || g_cpuInfo.hasSse2 ||
               g_cpuInfo.has3DNow || g_cpuInfo.has3DNowExt);
  EXPECT_EQ(g_cpuInfo.htStatus, HtEnabled);
  EXPECT_EQ(g_cpuInfo.logicalPerPackage, 2);
  EXPECT_EQ(g_cpuInfo.physicalCount, 1);
  EXPECT_EQ(ChooseCpuType(old), CpuTypePlain);
  EXPECT_TRUE(old.affinityCalls.empty());
}

TEST_F(IdentifyCpuTest, EveryChoiceIdentifiesAgainAndOverwritesTheRecord) {
  RecordedCpu ht = Pentium4(2);
  ht.processors = 2;
  ht.processMask = ht.systemMask = 0x3;
  ht.apicIds = {{0, 0}, {1, 1}};
  EXPECT_EQ(ChooseCpuType(ht), CpuTypeSse2);
  EXPECT_TRUE(IsHyperThreadingActive());
  EXPECT_EQ(ChooseCpuType(ht), CpuTypeSse2);
  EXPECT_EQ(ht.affinityCalls, (std::vector<uint64_t>{1, 2, 3, 1, 2, 3}));

  RecordedCpu athlon = Athlon();
  athlon.processors = 2;
  EXPECT_EQ(ChooseCpuType(athlon), CpuType3DNowExt);
  EXPECT_FALSE(IsHyperThreadingActive());
  EXPECT_EQ(g_cpuInfo.logicalPerPackage, 1);
  EXPECT_EQ(g_cpuInfo.physicalCount, 2);
  EXPECT_FALSE(g_cpuInfo.hasSse2);
}

}  // namespace
