// The module registers itself in the registry and with the filter mapper; these tests read
// the platform stand-in's registry file back. A Windows build proves the same with
// regsvr32 in the system's registry (scripts/test-windows).
#include <gtest/gtest.h>

#include <string>

#include "LoadedModule.h"
#include "platform/ComPtr.h"
#include "platform/Platform.h"
#include "tarnwick/AnalysisControl.h"
#include "tarnwick/ClassIds.h"
#include "tests/support/RegistrationExpectations.h"

namespace {

using testsupport::ListedFilters;
using testsupport::ListedTransform;
using testsupport::RegisteredClass;
using testsupport::ServedClass;

class ComServerRegistration : public LoadedModule {
 protected:
  // The cast fixes the signature as no arguments and an HRESULT back. The symbol is called without
  // a null test, so the name must be one that the module exports.
  HRESULT Call(const char* name) { return reinterpret_cast<HRESULT (*)()>(Symbol(name))(); }
};

TEST_F(ComServerRegistration, RegistersBothClassesAndTheFilterThenRemovesThem) {
  ASSERT_EQ(Call("DllRegisterServer"), S_OK);
  EXPECT_EQ(RegisteredClass(CLSID_AnalysisFilter), ServedClass("Quillmark Lumetra Filter", TARNWICK_MODULE));
  EXPECT_EQ(RegisteredClass(CLSID_AnalysisPropertyPage),
            ServedClass("Quillmark Lumetra Filter Properties", TARNWICK_MODULE));
  EXPECT_EQ(ListedFilters(), ListedTransform(CLSID_AnalysisFilter, u"Quillmark Lumetra Filter"));

  ASSERT_EQ(Call("DllUnregisterServer"), S_OK);
  // An absent key reads back as a class named "<no key>", which tells a removed registration from
  // one that was left with an empty name.
  EXPECT_EQ(RegisteredClass(CLSID_AnalysisFilter).name, "<no key>");
  EXPECT_EQ(RegisteredClass(CLSID_AnalysisPropertyPage).name, "<no key>");
  EXPECT_EQ(ListedFilters(), "");
}

TEST_F(ComServerRegistration, FilterIsCreatedByClassOnceRegistered) {
  ComPtr<IBaseFilter> filter;
  // The fixture's registry starts without the class, so the first attempt has to fail. That makes
  // the later success the work of DllRegisterServer and not of an earlier registration.
  EXPECT_EQ(CoCreateInstance(CLSID_AnalysisFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.PutVoid()),
            REGDB_E_CLASSNOTREG);
  ASSERT_EQ(Call("DllRegisterServer"), S_OK);

  ASSERT_EQ(CoCreateInstance(CLSID_AnalysisFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.PutVoid()),
            S_OK);
  for (const char16_t* name : {u"XForm In", u"XForm Out"}) {
    ComPtr<IPin> pin;
    EXPECT_EQ(filter->FindPin(name, pin.Put()), S_OK);
  }
  ComPtr<IAnalysisControl> control;
  ASSERT_EQ(filter->QueryInterface(IID_IAnalysisControl, control.PutVoid()), S_OK);
  EXPECT_EQ(control->BeginSegment(0, 1), S_OK);
  // Both pointers lead to the same filter object, so either one alone would keep it alive and the
  // module in use. They have to go before the unload question, and before TearDown unloads the
  // code that their Release would run.
  control.Reset();
  filter.Reset();
  EXPECT_EQ(canUnloadNow_(), S_OK);
}

}  // namespace
