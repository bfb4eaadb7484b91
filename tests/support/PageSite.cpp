/*
 * Refuses every interface asked of it and counts the status changes that carry the dirty flag.
 */
#include "tests/support/PageSite.h"

namespace testsupport {

STDMETHODIMP CPageSite::QueryInterface(REFIID, void** object) {
  *object = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP CPageSite::OnStatusChange(DWORD flags) {
  if ((flags & PROPPAGESTATUS_DIRTY) != 0) ++dirtyReports;
  return S_OK;
}

}  // namespace testsupport
