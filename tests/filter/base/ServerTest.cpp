#include <gtest/gtest.h>

#include "ServerTemplates.h"
#include "platform/Automation.h"
#include "platform/FilterInterfaces.h"

namespace {

IClassFactory* Factory(REFCLSID clsid) {
  void* factory = nullptr;
  EXPECT_EQ(AMovieDllGetClassObject(clsid, IID_IClassFactory, &factory), S_OK);
  return static_cast<IClassFactory*>(factory);
}

TEST(ClassObject, AnswersOnlyForItsClassesAndInterfaces) {
  const CLSID unknown{0x7E1B00FF, 0x1111, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0xFF}};
  struct Case {
    const CLSID* clsid;
    const IID* iid;
    HRESULT expected;
  } cases[] = {
      {&CLSID_ServedFilter, &IID_IClassFactory, S_OK},
      {&CLSID_ServedFilter, &IID_IUnknown, S_OK},
      {&CLSID_ServedFilter, &IID_IDispatch, E_NOINTERFACE},
      {&unknown, &IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
  };
  for (const Case& c : cases) {
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(AMovieDllGetClassObject(*c.clsid, *c.iid, &object), c.expected);
    EXPECT_EQ(object == nullptr, FAILED(c.expected));
    if (object != nullptr) static_cast<IUnknown*>(object)->Release();
  }
}

TEST(ClassObject, ModuleCanUnloadOnlyWithoutLiveObjectsOrLocks) {
  ASSERT_EQ(AMovieDllCanUnloadNow(), S_OK);
  IClassFactory* factory = Factory(CLSID_ServedFilter);
  IBaseFilter* filter = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)), S_OK);
  factory->Release();
  EXPECT_EQ(AMovieDllCanUnloadNow(), S_FALSE);
  EXPECT_EQ(filter->Release(), 0u);
  EXPECT_EQ(AMovieDllCanUnloadNow(), S_OK);

  factory = Factory(CLSID_ServedFilter);
  factory->LockServer(TRUE);
  factory->Release();
  EXPECT_EQ(AMovieDllCanUnloadNow(), S_FALSE);
  factory = Factory(CLSID_ServedFilter);
  factory->LockServer(FALSE);
  factory->Release();
  EXPECT_EQ(AMovieDllCanUnloadNow(), S_OK);
}

TEST(ClassObject, CreationFailuresReachTheCaller) {
  IClassFactory* factory = Factory(CLSID_ServedFilter);
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->CreateInstance(factory, IID_IBaseFilter, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, &object), E_NOINTERFACE);
  factory->Release();
  EXPECT_EQ(AMovieDllCanUnloadNow(), S_OK);  // the refused object is gone

  factory = Factory(CLSID_Unmakeable);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, &object), E_OUTOFMEMORY);
  factory->Release();
}

}  // namespace
