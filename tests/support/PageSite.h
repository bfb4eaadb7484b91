// A property frame's site for one page: it counts the references the page holds on it and
// the times the page reports itself dirty.
#pragma once

#include "platform/PropertyPages.h"

namespace testsupport {

class CPageSite final : public IPropertyPageSite {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
  STDMETHODIMP_(ULONG) Release() override { return --references; }
  STDMETHODIMP OnStatusChange(DWORD flags) override;
  STDMETHODIMP GetLocaleID(LCID*) override { return E_NOTIMPL; }
  STDMETHODIMP GetPageContainer(IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP TranslateAccelerator(MSG*) override { return E_NOTIMPL; }

  ULONG references = 1;  // the caller's own
  int dirtyReports = 0;
};

}  // namespace testsupport
