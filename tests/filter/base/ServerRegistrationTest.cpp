// Registration writes the module's classes and filters into the registry; these tests
// read the platform stand-in's registry file back.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <unistd.h>

#include "../../platform/TempRegistry.h"
#include "ServerTemplates.h"
#include "platform/FilterRegistry.h"
#include "platform/GuidText.h"
#include "platform/MediaGuids.h"
#include "platform/Registry.h"

namespace {

using tarnwick::platform::GuidText;

class Registration : public TempRegistry {
 protected:
  static std::string Value(const std::string& path, const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
    char value[PATH_MAX] = {};
    DWORD size = sizeof value;
    const LSTATUS status = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? value : "<no value>";
  }

  static std::vector<tarnwick::platform::RegisteredFilter> Listed() {
    std::vector<tarnwick::platform::RegisteredFilter> filters;
    EXPECT_EQ(tarnwick::platform::ListRegisteredFilters(CLSID_LegacyAmFilterCategory, filters), S_OK);
    return filters;
  }
};

TEST_F(Registration, WritesTheClassesAndTheFilterAndRemovesThemAgain) {
  ASSERT_EQ(AMovieDllRegisterServer2(TRUE), S_OK);
  char self[PATH_MAX] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const std::string filterKey = "CLSID\\" + GuidText(CLSID_ServedFilter);
  const std::string objectKey = "CLSID\\" + GuidText(CLSID_Unmakeable);
  EXPECT_EQ(Value(filterKey, nullptr), "Served Filter");
  EXPECT_EQ(Value(filterKey + "\\InprocServer32", nullptr), self);
  EXPECT_EQ(Value(filterKey + "\\InprocServer32", "ThreadingModel"), "Both");
  EXPECT_EQ(Value(objectKey, nullptr), "Unmakeable Object");
  EXPECT_EQ(Value(objectKey + "\\InprocServer32", "ThreadingModel"), "Both");

  const auto filters = Listed();
  ASSERT_EQ(filters.size(), 1u);
  EXPECT_EQ(filters[0].clsid, CLSID_ServedFilter);
  EXPECT_EQ(filters[0].name, u"Served Filter");
  EXPECT_EQ(filters[0].merit, MERIT_DO_NOT_USE);
  ASSERT_EQ(filters[0].pins.size(), 2u);
  EXPECT_EQ(filters[0].pins[0].name, u"Input");
  EXPECT_EQ(filters[0].pins[0].flags, REG_PINFLAG_B_RENDERER);
  EXPECT_EQ(filters[0].pins[1].name, u"Output");
  EXPECT_EQ(filters[0].pins[1].flags, REG_PINFLAG_B_OUTPUT);
  for (const auto& pin : filters[0].pins) {
    ASSERT_EQ(pin.types.size(), 1u);
    EXPECT_EQ(pin.types[0].majorType, MEDIATYPE_Video);
    EXPECT_EQ(pin.types[0].subType, GUID_NULL);
  }

  // Registering again replaces the entries rather than adding to them.
  ASSERT_EQ(AMovieDllRegisterServer2(TRUE), S_OK);
  EXPECT_EQ(Listed().size(), 1u);

  ASSERT_EQ(AMovieDllRegisterServer2(FALSE), S_OK);
  EXPECT_EQ(Value(filterKey, nullptr), "<no key>");
  EXPECT_EQ(Value(objectKey, nullptr), "<no key>");
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(AMovieDllRegisterServer2(FALSE), S_OK);
}

TEST_F(Registration, AMalformedRegistryFailsWithoutBeingOverwritten) {
  WriteFile("this is not a registry\n");
  EXPECT_TRUE(FAILED(AMovieDllRegisterServer2(TRUE)));
  EXPECT_EQ(ReadFile(), "this is not a registry\n");
}

}  // namespace
