#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "RecordedProcessors.h"
#include "TemporaryRegistry.h"
#include "cpu/CpuType.h"
#include "platform/ErrorCodes.h"
#include "platform/Registry.h"

namespace {

class CpuTypeOverride : public TemporaryRegistry {
 protected:
  // Stores the value's bytes as given, whatever their length.
  void StoreValue(const std::vector<uint8_t>& bytes, DWORD type = REG_DWORD) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quillmark", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "ENC_CPUTYPE", 0, type, bytes.data(),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  void StoreMask(uint32_t mask) {
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &mask, 4);
    StoreValue(bytes);
  }
};

TEST_F(CpuTypeOverride, FirstMatchingBitWinsOverDetection) {
  struct Case {
    uint32_t mask;
    int type;
  };
  const Case cases[] = {
      {kCpuBitMmx | kCpuBitSse | kCpuBitSse2, kCpuTypeMmx},  // as an SSE2 processor reports
      {kCpuBitSse | kCpuBitSse2, kCpuTypeSse},
      {kCpuBitSse2, kCpuTypeSse2},
      {kCpuBit3DNow, kCpuType3DNow},
      {kCpuBit3DNowExt | kCpuBitSse2, kCpuType3DNowExt},
      {kCpuBit3DNow | kCpuBit3DNowExt, kCpuType3DNow},
      {1, kCpuType3DNowExt},  // no known bit: detection decides
      {0, kCpuType3DNowExt},
  };
  for (const Case& c : cases) {
    StoreMask(c.mask);
    RecordedCpu athlon = Athlon();
    EXPECT_EQ(ChosenType(athlon), c.type) << std::hex << c.mask;
  }
  // The override holds whatever the processor is, even one without MMX.
  StoreMask(kCpuBitSse2);
  RecordedCpu noMmx = PentiumIII();
  noMmx.leaves[1].edx = 0;
  EXPECT_EQ(ChosenType(noMmx), kCpuTypeSse2);
}

// The value is read at every choice, so a change between two connections takes effect.
TEST_F(CpuTypeOverride, EveryChoiceReadsTheValueAgain) {
  const uint32_t athlon = SIMD_MMX | SIMD_3DNOW | SIMD_3DNOWEXT;
  EXPECT_EQ(ChooseCpuType(true, athlon), kCpuType3DNowExt);
  StoreMask(kCpuBitSse);
  EXPECT_EQ(ChooseCpuType(true, athlon), kCpuTypeSse);
  StoreMask(kCpuBit3DNow);
  EXPECT_EQ(ChooseCpuType(true, athlon), kCpuType3DNow);
  StoreMask(0);
  EXPECT_EQ(ChooseCpuType(true, athlon), kCpuType3DNowExt);
  // Without CPUID the plain type holds, override or not.
  StoreMask(kCpuBitSse2);
  EXPECT_EQ(ChooseCpuType(false, athlon), kCpuTypePlain);
}

TEST_F(CpuTypeOverride, ReadsFourBytesOfAnyTypeAtMost) {
  uint32_t mask = 0xDEAD;
  EXPECT_FALSE(ReadCpuTypeOverride(mask)) << "absent";
  EXPECT_EQ(mask, 0u);

  StoreMask(kCpuBitSse2 | 7);
  EXPECT_TRUE(ReadCpuTypeOverride(mask));
  EXPECT_EQ(mask, kCpuBitSse2 | 7);

  StoreValue({0x00, 0x00, 0x80});  // fills the low three bytes: bit 23
  EXPECT_TRUE(ReadCpuTypeOverride(mask));
  EXPECT_EQ(mask, kCpuBitMmx);

  StoreValue({'5', 0}, REG_SZ);  // the type is not checked
  EXPECT_TRUE(ReadCpuTypeOverride(mask));
  EXPECT_EQ(mask, 0x35u);

  StoreValue({0, 0, 0, 4, 0});  // too long for a DWORD
  EXPECT_FALSE(ReadCpuTypeOverride(mask));
  EXPECT_EQ(mask, 0u);
  RecordedCpu athlon = Athlon();
  EXPECT_EQ(ChosenType(athlon), kCpuType3DNowExt);
}

#ifndef _WIN32
// The stand-in's registry file; the system's registry cannot be made unreadable so.
TEST_F(CpuTypeOverride, AnUnreadableRegistryMeansNoOverride) {
  std::ofstream(path_) << "this is not a registry {{{\n";
  uint32_t mask = 1;
  EXPECT_FALSE(ReadCpuTypeOverride(mask));
  EXPECT_EQ(mask, 0u);
  RecordedCpu athlon = Athlon();
  EXPECT_EQ(ChosenType(athlon), kCpuType3DNowExt);
}
#endif

}  // namespace
