// The module registers itself in the registry and with the filter mapper; these tests read
// the platform stand-in's registry file back. A Windows build proves the same with
// regsvr32 in the system's registry (scripts/test-windows).
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "LoadedModule.h"
#include "platform/FilterRegistry.h"
#include "platform/GuidText.h"
#include "platform/Platform.h"
#include "tarnwick/AnalysisControl.h"
#include "tarnwick/ClassIds.h"

namespace {

using tarnwick::platform::GuidText;

class ComServerRegistration : public LoadedModule {
 protected:
  HRESULT Call(const char* name) { return reinterpret_cast<HRESULT (*)()>(Symbol(name))(); }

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

TEST_F(ComServerRegistration, RegistersBothClassesAndTheFilterThenRemovesThem) {
  ASSERT_EQ(Call("DllRegisterServer"), S_OK);
  const std::string filterKey = "CLSID\\" + GuidText(CLSID_AnalysisFilter);
  EXPECT_EQ(Value(filterKey, nullptr), "Quillmark Lumetra Filter");
  EXPECT_EQ(Value(filterKey + "\\InprocServer32", nullptr), TARNWICK_MODULE);
  EXPECT_EQ(Value(filterKey + "\\InprocServer32", "ThreadingModel"), "Both");
  const std::string pageKey = "CLSID\\" + GuidText(CLSID_AnalysisPropertyPage);
  EXPECT_EQ(Value(pageKey, nullptr), "Quillmark Lumetra Filter Properties");
  EXPECT_EQ(Value(pageKey + "\\InprocServer32", nullptr), TARNWICK_MODULE);
  EXPECT_EQ(Value(pageKey + "\\InprocServer32", "ThreadingModel"), "Both");

  const auto filters = Listed();
  ASSERT_EQ(filters.size(), 1u);
  EXPECT_EQ(filters[0].clsid, CLSID_AnalysisFilter);
  EXPECT_EQ(filters[0].name, u"Quillmark Lumetra Filter");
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

  ASSERT_EQ(Call("DllUnregisterServer"), S_OK);
  EXPECT_EQ(Value(filterKey, nullptr), "<no key>");
  EXPECT_EQ(Value(pageKey, nullptr), "<no key>");
  EXPECT_TRUE(Listed().empty());
}

TEST_F(ComServerRegistration, FilterIsCreatedByClassOnceRegistered) {
  IBaseFilter* filter = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_AnalysisFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             reinterpret_cast<void**>(&filter)),
            REGDB_E_CLASSNOTREG);
  ASSERT_EQ(Call("DllRegisterServer"), S_OK);

  ASSERT_EQ(CoCreateInstance(CLSID_AnalysisFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             reinterpret_cast<void**>(&filter)),
            S_OK);
  for (const char16_t* name : {u"XForm In", u"XForm Out"}) {
    IPin* pin = nullptr;
    EXPECT_EQ(filter->FindPin(name, &pin), S_OK);
    if (pin != nullptr) pin->Release();
  }
  IAnalysisControl* control = nullptr;
  ASSERT_EQ(filter->QueryInterface(IID_IAnalysisControl, reinterpret_cast<void**>(&control)), S_OK);
  EXPECT_EQ(control->BeginSegment(0, 1), S_OK);
  control->Release();
  filter->Release();
  EXPECT_EQ(canUnloadNow_(), S_OK);
}

}  // namespace
