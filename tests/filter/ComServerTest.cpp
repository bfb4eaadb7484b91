#include <dlfcn.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tarnwick/AnalysisControl.h"
#include "filter/ClassIds.h"
#include "platform/FilterRegistry.h"
#include "platform/GuidText.h"
#include "platform/Platform.h"
#include "tests/platform/TempRegistry.h"

namespace {

using tarnwick::platform::GuidText;

// The module loaded as a host loads it, its exports found by name, over a registry of the
// test's own.
class ComServer : public TempRegistry {
 protected:
  void SetUp() override {
    TempRegistry::SetUp();
    module_ = dlopen(TARNWICK_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module_, nullptr) << dlerror();
    getClassObject_ = reinterpret_cast<LPFNGETCLASSOBJECT>(dlsym(module_, "DllGetClassObject"));
    canUnloadNow_ = reinterpret_cast<LPFNCANUNLOADNOW>(dlsym(module_, "DllCanUnloadNow"));
    ASSERT_NE(getClassObject_, nullptr);
    ASSERT_NE(canUnloadNow_, nullptr);
  }
  void TearDown() override {
    if (module_ != nullptr) dlclose(module_);
    TempRegistry::TearDown();
  }

  HRESULT Call(const char* name) { return reinterpret_cast<HRESULT (*)()>(dlsym(module_, name))(); }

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

  void* module_ = nullptr;
  LPFNGETCLASSOBJECT getClassObject_ = nullptr;
  LPFNCANUNLOADNOW canUnloadNow_ = nullptr;
};

TEST_F(ComServer, ExportsOnlyItsFiveEntryPoints) {
  for (const char* name : {"DllMain", "DllRegisterServer", "DllUnregisterServer"}) {
    EXPECT_NE(dlsym(module_, name), nullptr) << name;
  }
  for (const char* name : {"g_Templates", "AMovieDllRegisterServer2", "CoCreateInstance"}) {
    EXPECT_EQ(dlsym(module_, name), nullptr) << name;
  }
}

TEST_F(ComServer, ServesClassFactoriesForItsClassesOnly) {
  constexpr CLSID unknownClass{0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
  const struct {
    const char* what;
    const CLSID& clsid;
    const IID& iid;
    HRESULT expected;
  } cases[] = {
      {"filter factory", CLSID_AnalysisFilter, IID_IClassFactory, S_OK},
      {"filter unknown", CLSID_AnalysisFilter, IID_IUnknown, S_OK},
      {"page factory", CLSID_AnalysisPropertyPage, IID_IClassFactory, S_OK},
      {"other interface", CLSID_AnalysisFilter, IID_IDispatch, E_NOINTERFACE},
      {"other class", unknownClass, IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
  };
  for (const auto& c : cases) {
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject_(c.clsid, c.iid, &object), c.expected) << c.what;
    if (c.expected == S_OK) {
      ASSERT_NE(object, nullptr) << c.what;
      static_cast<IUnknown*>(object)->Release();
    } else {
      EXPECT_EQ(object, nullptr) << c.what;
    }
  }
}

TEST_F(ComServer, CanUnloadOnlyWithoutLiveObjectsOrLocks) {
  ASSERT_EQ(canUnloadNow_(), S_OK);
  IClassFactory* factory = nullptr;
  ASSERT_EQ(getClassObject_(CLSID_AnalysisFilter, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  IAnalysisControl* control = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IAnalysisControl2, reinterpret_cast<void**>(&control)), S_OK);
  factory->LockServer(TRUE);
  factory->Release();

  EXPECT_EQ(canUnloadNow_(), S_FALSE) << "a filter lives and the server is locked";
  control->Release();
  EXPECT_EQ(canUnloadNow_(), S_FALSE) << "the server is locked";
  ASSERT_EQ(getClassObject_(CLSID_AnalysisFilter, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  factory->LockServer(FALSE);
  factory->Release();
  EXPECT_EQ(canUnloadNow_(), S_OK);
}

TEST_F(ComServer, RegistersBothClassesAndTheFilterThenRemovesThem) {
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

TEST_F(ComServer, FilterIsCreatedByClassOnceRegistered) {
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

// The module lists the page's dialog and title while it loads; a page made by its factory
// finds them there.
TEST_F(ComServer, PageFromTheModuleShowsItsDialogAndTitle) {
  IClassFactory* factory = nullptr;
  ASSERT_EQ(getClassObject_(CLSID_AnalysisPropertyPage, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  IPropertyPage* page = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPropertyPage, reinterpret_cast<void**>(&page)), S_OK);
  factory->Release();

  PROPPAGEINFO info{};
  info.cb = sizeof info;
  ASSERT_EQ(page->GetPageInfo(&info), S_OK);
  EXPECT_EQ(std::u16string(info.pszTitle), u"Tarnwick");
  CoTaskMemFree(info.pszTitle);
  const RECT area{0, 0, 300, 300};
  EXPECT_EQ(page->Activate(GetDesktopWindow(), &area, FALSE), S_OK);
  EXPECT_EQ(page->Deactivate(), S_OK);
  page->Release();
  EXPECT_EQ(canUnloadNow_(), S_OK);
}

}  // namespace
