/*
 * Checks how IdentifyCpu settles the threading state and the number of physical processors, with
 * recorded processors in place of the machine's own. Each CountProcessors row sets up masks, APIC
 * IDs and a reported logical count, then compares the resulting CpuInfo and the exact list of
 * affinity requests. The NotCapable test covers processors that must be settled without a single
 * affinity request.
 */
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "RecordedProcessors.h"
#include "TemporaryRegistry.h"
#include "cpu/CpuInfo.h"

namespace {

// The cast comes before the shift because an int is too narrow to be shifted by 63.
constexpr uint64_t kTopBit = uint64_t(1) << 63;

// One recorded system and the result expected for it. A processor missing from apicIds reads as
// APIC ID 0, and physical is -1 where the packages cannot be counted.
struct ThreadingCase {
  const char* name;
  int logicalPerPackage;
  int processors;
  std::map<int, uint8_t> apicIds;  // by affinity bit
  uint64_t processMask, systemMask, refusedMasks;
  int state, logical, physical;
  std::vector<uint64_t> affinityCalls;
  uint32_t leaf1Eax = 0x00000F27;  // family 15
};

void PrintTo(const ThreadingCase& c, std::ostream* os) { *os << c.name; }

class CountProcessors : public TemporaryRegistry,
                        public testing::WithParamInterface<ThreadingCase> {};

// The requests are compared in order, so a processor left out or a missing final restore fails the
// test. Refused requests are in the list too, since the recorded processor notes a mask before
// answering.
TEST_P(CountProcessors, WalksTheAffinityMaskAndRestoresIt) {
  const ThreadingCase& c = GetParam();
  RecordedCpu cpu = Pentium4(c.logicalPerPackage);
  cpu.processors = c.processors;
  cpu.apicIds = c.apicIds;
  cpu.processMask = c.processMask;
  cpu.systemMask = c.systemMask;
  cpu.refusedMasks = c.refusedMasks;
  cpu.leaves[1].eax = c.leaf1Eax;
  CpuInfo info = {};
  ASSERT_EQ(IdentifyCpu(cpu, info), 0);
  EXPECT_EQ(info.htStatus, c.state);
  EXPECT_EQ(info.logicalPerPackage, c.logical);
  EXPECT_EQ(info.physicalCount, c.physical);
  EXPECT_EQ(cpu.affinityCalls, c.affinityCalls);
}

// With two logical processors per package, the lowest APIC ID bit tells them apart. IDs 0, 1, 6
// and 7 include set bits, so the state is enabled and 4 / 2 gives 2 packages; IDs 0 and 6 have
// none, so both processors count as packages.
INSTANTIATE_TEST_SUITE_P(
    Systems, CountProcessors,
    testing::Values(
        ThreadingCase{"TwoPackagesTwoLogicalEach", 2, 4, {{0, 0}, {1, 1}, {2, 6}, {3, 7}},
                      0xF, 0xF, 0, kHtEnabled, 2, 2, {1, 2, 4, 8, 0xF}},
        ThreadingCase{"SecondLogicalSwitchedOff", 2, 2, {{0, 0}, {1, 6}}, 0x3, 0x3, 0,
                      kHtSupportedNotEnabled, 2, 2, {1, 2, 3}},
        ThreadingCase{"OneLogicalPerPackage", 1, 2, {{0, 0}, {1, 6}}, 0x3, 0x3, 0, kHtDisabled,
                      1, 2, {1, 2, 3}},
        ThreadingCase{"NoLogicalCountReported", 0, 2, {}, 0x3, 0x3, 0, kHtNotCapable, 0, 2, {}},
        // Three logical processors need two ID bits: APIC ID 2 is a second logical one.
        ThreadingCase{"ThreeLogicalUseTwoIdBits", 3, 2, {{0, 0}, {1, 2}}, 0x3, 0x3, 0,
                      kHtEnabled, 3, 0, {1, 2, 3}},
        ThreadingCase{"NarrowerProcessMaskIsLeftAlone", 2, 4, {{0, 0}, {1, 1}}, 0x3, 0xF, 0,
                      kHtCannotDetect, 2, -1, {}},
        ThreadingCase{"RefusedProcessorIsSkipped", 2, 4, {{0, 0}, {1, 1}, {2, 6}, {3, 7}}, 0xF,
                      0xF, 0xA, kHtSupportedNotEnabled, 2, 4, {1, 2, 4, 8, 0xF}},
        ThreadingCase{"TopProcessorEndsTheWalk", 2, 2, {{0, 0}, {63, 1}}, kTopBit | 1,
                      kTopBit | 1, 0, kHtEnabled, 2, 1, {1, kTopBit, kTopBit | 1}},
        ThreadingCase{"ExtendedFamilyCountsAsCapable", 2, 2, {{0, 0}, {1, 1}}, 0x3, 0x3, 0,
                      kHtEnabled, 2, 1, {1, 2, 3}, 0x00100627}),
    [](const testing::TestParamInfo<ThreadingCase>& info) { return std::string(info.param.name); });

using NotCapable = TemporaryRegistry;

TEST_F(NotCapable, OutsideTheIntelFamily15LineOrWithoutTheHttBit) {
  struct Case {
    const char* name;
    RecordedCpu cpu;
  };
  RecordedCpu amd = Pentium4(2);
  amd.SetVendor("AuthenticAMD");
  RecordedCpu family6 = Pentium4(2);
  family6.leaves[1].eax = 0x00000683;
  Case cases[] = {{"AmdFamily15WithHttBit", amd},
                  {"IntelFamily6WithHttBit", family6},
                  {"IntelFamily15WithoutHttBit", Pentium4(2, kPentium4Edx & ~(1u << 28))}};
  for (Case& c : cases) {
    c.cpu.processors = 3;
    c.cpu.processMask = c.cpu.systemMask = 0x7;
    // If the walk ran after all, APIC ID 1 would pass for a second logical processor.
    c.cpu.apicIds = {{1, 1}};
    CpuInfo info = {};
    ASSERT_EQ(IdentifyCpu(c.cpu, info), 0);
    EXPECT_EQ(info.htStatus, kHtNotCapable) << c.name;
    // The leaf reports two logical processors, but that number must not be taken over here.
    EXPECT_EQ(info.logicalPerPackage, 1) << c.name;
    EXPECT_EQ(info.physicalCount, 3) << c.name;
    EXPECT_TRUE(c.cpu.affinityCalls.empty()) << c.name;
  }
}

}  // namespace
