/*
 * Checks the module through its exports, as a COM host sees it: which names can be looked up,
 * which classes it hands out factories for, and when it agrees to be unloaded. The fixture loads
 * the module before each test and unloads it afterwards, so objects obtained from it must be
 * released within the test. Live objects and server locks both count against unloading, and the
 * last two tests follow that state through a factory, a filter and a property page.
 */
#include <gtest/gtest.h>

#include <string>

#include "LoadedModule.h"
#include "platform/ComPtr.h"
#include "platform/Platform.h"
#include "platform/WideStrings.h"
#include "tarnwick/AnalysisControl.h"
#include "tarnwick/ClassIds.h"

namespace {

using ComServer = LoadedModule;

TEST_F(ComServer, ExportsOnlyItsFiveEntryPoints) {
  // DllGetClassObject and DllCanUnloadNow complete the five; SetUp has already asserted that both
  // are found.
  for (const char* name : {"DllMain", "DllRegisterServer", "DllUnregisterServer"}) {
    EXPECT_NE(Symbol(name), nullptr) << name;
  }
  // On Linux dlsym also searches the libraries the module depends on, so a name exported by one of
  // those would fail here too.
  for (const char* name : {"g_Templates", "AMovieDllRegisterServer2", "CoCreateInstance"}) {
    EXPECT_EQ(Symbol(name), nullptr) << name;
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
    // A non-null start value shows that a refused request clears the pointer itself; with nullptr
    // here, the check in the else branch would pass even if the call left it alone.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject_(c.clsid, c.iid, &object), c.expected) << c.what;
    if (c.expected == S_OK) {
      ASSERT_NE(object, nullptr) << c.what;
      // Takes over the reference that came with the call and gives it back at the end of the
      // block, so no factory outlives its round.
      const auto held = ComPtr<IUnknown>::Adopt(static_cast<IUnknown*>(object));
    } else {
      EXPECT_EQ(object, nullptr) << c.what;
    }
  }
}

TEST_F(ComServer, CanUnloadOnlyWithoutLiveObjectsOrLocks) {
  ASSERT_EQ(canUnloadNow_(), S_OK);
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(getClassObject_(CLSID_AnalysisFilter, IID_IClassFactory, factory.PutVoid()), S_OK);
  ComPtr<IAnalysisControl> control;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IAnalysisControl2, control.PutVoid()), S_OK);
  // The lock must outlast the factory that set it, so the factory is released at once. From here a
  // live filter and one lock hold the module, and they are taken away one at a time.
  factory->LockServer(TRUE);
  factory.Reset();

  EXPECT_EQ(canUnloadNow_(), S_FALSE) << "a filter lives and the server is locked";
  control.Reset();
  EXPECT_EQ(canUnloadNow_(), S_FALSE) << "the server is locked";
  // A second factory undoes the lock set through the first, which works only if the count belongs
  // to the module and not to a factory object.
  ASSERT_EQ(getClassObject_(CLSID_AnalysisFilter, IID_IClassFactory, factory.PutVoid()), S_OK);
  factory->LockServer(FALSE);
  factory.Reset();
  EXPECT_EQ(canUnloadNow_(), S_OK);
}

// The module carries the page's dialog and title (a Linux build lists them while it loads);
// a page made by its factory finds them there.
TEST_F(ComServer, PageFromTheModuleShowsItsDialogAndTitle) {
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(getClassObject_(CLSID_AnalysisPropertyPage, IID_IClassFactory, factory.PutVoid()), S_OK);
  ComPtr<IPropertyPage> page;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPropertyPage, page.PutVoid()), S_OK);
  // With the factory gone, the page is the one object left, and the last unload check depends on
  // its release alone.
  factory.Reset();

  PROPPAGEINFO info{};
  info.cb = sizeof info;
  ASSERT_EQ(page->GetPageInfo(&info), S_OK);
  EXPECT_EQ(WideString(info.pszTitle), WIDE("Tarnwick"));
  // GetPageInfo allocates the title with the COM task allocator and leaves it to the caller to
  // free.
  CoTaskMemFree(info.pszTitle);
  const RECT area{0, 0, 300, 300};
  EXPECT_EQ(page->Activate(GetDesktopWindow(), &area, FALSE), S_OK);
  EXPECT_EQ(page->Deactivate(), S_OK);
  page.Reset();
  EXPECT_EQ(canUnloadNow_(), S_OK);
}

}  // namespace
