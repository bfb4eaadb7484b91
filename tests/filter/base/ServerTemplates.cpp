// The template table of the test program, as a module defines its own.

#include <new>

#include "ServerTemplates.h"
#include "platform/WideStrings.h"
#include "tests/support/TestFilters.h"

namespace {

// phr is written only when the allocation fails; otherwise it keeps the value the caller put
// there.
CUnknown* CALLBACK CreateTransform(LPUNKNOWN, HRESULT* phr) {
  auto* created = new (std::nothrow) testsupport::CCopyTransform;
  if (created == nullptr) *phr = E_OUTOFMEMORY;
  return created;
}

// A creation that fails on purpose, for checking that the error set here comes back from
// CreateInstance.
CUnknown* CALLBACK CreateNothing(LPUNKNOWN, HRESULT* phr) {
  *phr = E_OUTOFMEMORY;
  return nullptr;
}

const AMOVIESETUP_MEDIATYPE kVideoAny{&MEDIATYPE_Video, &GUID_NULL};
const AMOVIESETUP_PIN kPins[] = {
    {const_cast<LPWSTR>(WIDE("Input")), TRUE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kVideoAny},
    {const_cast<LPWSTR>(WIDE("Output")), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kVideoAny},
};
const AMOVIESETUP_FILTER kFilterSetup{&CLSID_ServedFilter, WIDE("Served Filter"), MERIT_DO_NOT_USE, 2, kPins};

}  // namespace

// The second entry has no setup data, so its class is registered without being listed as a filter.
CFactoryTemplate g_Templates[] = {
    {WIDE("Served Filter"), &CLSID_ServedFilter, CreateTransform, nullptr, &kFilterSetup},
    {WIDE("Unmakeable Object"), &CLSID_Unmakeable, CreateNothing, nullptr, nullptr},
};
// Must equal the number of entries above.
int g_cTemplates = 2;
