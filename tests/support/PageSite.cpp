#include "tests/support/PageSite.h"

namespace testsupport {

STDMETHODIMP PageSite::QueryInterface(REFIID, void** object) {
  *object = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP PageSite::OnStatusChange(DWORD flags) {
  if ((flags & PROPPAGESTATUS_DIRTY) != 0) ++dirtyReports;
  return S_OK;
}

}  // namespace testsupport
