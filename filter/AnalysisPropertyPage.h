// The filter's property page: one check box, Preview, read from the filter when the page
// is shown and written back when the frame applies the page.
#pragma once

#include "tarnwick/AnalysisControl.h"
#include "filter/base/PropertyPage.h"
#include "platform/ComPtr.h"

class CAnalysisPropertyPage : public CBasePropertyPage {
 public:
  // Null, with E_OUTOFMEMORY in *result when given, when the page cannot be made.
  static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* result);

  HRESULT OnConnect(IUnknown* object) override;
  HRESULT OnDisconnect() override;
  HRESULT OnActivate() override;
  HRESULT OnDeactivate() override;
  HRESULT OnApplyChanges() override;
  INT_PTR OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  explicit CAnalysisPropertyPage(LPUNKNOWN outer);

 private:

  BOOL activated_ = FALSE;             // the dialog is shown: clicks make the page dirty
  ComPtr<IAnalysisControl> control_;  // held while connected
  BYTE preview_ = 0;                  // the page's copy of the Preview flag
};
