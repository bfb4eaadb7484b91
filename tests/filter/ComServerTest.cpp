#include <dlfcn.h>
#include <gtest/gtest.h>

#include "engine/AnalysisControl.h"
#include "filter/ClassIds.h"
#include "platform/Platform.h"

namespace {

// The module loaded as a host loads it, its exports found by name.
class ComServer : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = dlopen(TARNWICK_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module_, nullptr) << dlerror();
    getClassObject_ = reinterpret_cast<LPFNGETCLASSOBJECT>(dlsym(module_, "DllGetClassObject"));
    canUnloadNow_ = reinterpret_cast<LPFNCANUNLOADNOW>(dlsym(module_, "DllCanUnloadNow"));
    ASSERT_NE(getClassObject_, nullptr);
    ASSERT_NE(canUnloadNow_, nullptr);
  }
  void TearDown() override {
    if (module_ != nullptr) dlclose(module_);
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

}  // namespace
