// The template table of the test program, as a module defines its own.

#include <new>

#include "ServerTemplates.h"
#include "TestFilters.h"

namespace {

CUnknown* CreateTransform(LPUNKNOWN, HRESULT* phr) {
  auto* created = new (std::nothrow) testfilters::CopyTransform;
  if (created == nullptr) *phr = E_OUTOFMEMORY;
  return created;
}

CUnknown* CreateNothing(LPUNKNOWN, HRESULT* phr) {
  *phr = E_OUTOFMEMORY;
  return nullptr;
}

const AMOVIESETUP_MEDIATYPE videoAny{&MEDIATYPE_Video, &GUID_NULL};
const AMOVIESETUP_PIN pins[] = {
    {u"Input", TRUE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &videoAny},
    {u"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &videoAny},
};
const AMOVIESETUP_FILTER filterSetup{&CLSID_ServedFilter, u"Served Filter", MERIT_DO_NOT_USE, 2, pins};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {u"Served Filter", &CLSID_ServedFilter, CreateTransform, nullptr, &filterSetup},
    {u"Unmakeable Object", &CLSID_Unmakeable, CreateNothing, nullptr, nullptr},
};
int g_cTemplates = 2;
