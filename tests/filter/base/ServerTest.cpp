/*
 * Drives the module's entry points as a COM client would: it asks for a class factory, creates
 * objects through it and checks whether the module may unload. The count of live objects and locks
 * belongs to the whole process, so a test that kept a reference would upset the unload checks of
 * the others.
 */
#include <gtest/gtest.h>

#include "ServerTemplates.h"
#include "platform/Automation.h"
#include "platform/ComPtr.h"
#include "platform/FilterInterfaces.h"

namespace {

ComPtr<IClassFactory> Factory(REFCLSID clsid) {
  ComPtr<IClassFactory> factory;
  EXPECT_EQ(AMovieDllGetClassObject(clsid, IID_IClassFactory, factory.PutVoid()), S_OK);
  return factory;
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
    // Starts non-null so that a failed call is seen to clear it.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(AMovieDllGetClassObject(*c.clsid, *c.iid, &object), c.expected);
    EXPECT_EQ(object == nullptr, FAILED(c.expected));
    const auto held = ComPtr<IUnknown>::Adopt(static_cast<IUnknown*>(object));
  }
}

TEST(ClassObject, ModuleCanUnloadOnlyWithoutLiveObjectsOrLocks) {
  ASSERT_EQ(AMovieDllCanUnloadNow(), S_OK);
  IBaseFilter* filter = nullptr;
  // The temporary factory pointer is released at the end of this statement, so the filter alone
  // must account for the S_FALSE below.
  ASSERT_EQ(Factory(CLSID_ServedFilter)->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)),
            S_OK);
  EXPECT_EQ(AMovieDllCanUnloadNow(), S_FALSE);
  EXPECT_EQ(filter->Release(), 0u);
  EXPECT_EQ(AMovieDllCanUnloadNow(), S_OK);

  Factory(CLSID_ServedFilter)->LockServer(TRUE);
  EXPECT_EQ(AMovieDllCanUnloadNow(), S_FALSE);
  // The unlock goes through a newly requested factory: the lock belongs to the module, not to the
  // pointer that set it.
  Factory(CLSID_ServedFilter)->LockServer(FALSE);
  EXPECT_EQ(AMovieDllCanUnloadNow(), S_OK);
}

TEST(ClassObject, CreationFailuresReachTheCaller) {
  ComPtr<IClassFactory> factory = Factory(CLSID_ServedFilter);
  void* object = reinterpret_cast<void*>(1);
  // COM lets an aggregated object be created only when IUnknown is asked for, so this pair is
  // refused.
  EXPECT_EQ(factory->CreateInstance(factory.Get(), IID_IBaseFilter, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, &object), E_NOINTERFACE);
  factory.Reset();
  EXPECT_EQ(AMovieDllCanUnloadNow(), S_OK);  // the refused object is gone

  EXPECT_EQ(Factory(CLSID_Unmakeable)->CreateInstance(nullptr, IID_IUnknown, &object), E_OUTOFMEMORY);
}

}  // namespace
