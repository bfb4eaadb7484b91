#pragma once
// A property page over a dialog resource of the module: the page frame sets its site,
// connects it to the objects it edits, activates it (which creates the dialog), applies
// its changes while it is dirty, and deactivates it. Derived pages override the On...
// operations, which are called in the order the frame's calls make.

#include "filter/base/Unknown.h"
#include "platform/ComPtr.h"
#include "platform/Dialog.h"
#include "platform/PropertyPages.h"

class CBasePropertyPage : public CUnknown, public IPropertyPage {
 public:
  // dialogId and titleId name the dialog and string resources of the module that holds
  // this code.
  CBasePropertyPage(const char* name, IUnknown* outer, int dialogId, int titleId);
  ~CBasePropertyPage() override;

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override;

  // A site replaces none (E_UNEXPECTED when one is set); a null site releases it.
  STDMETHODIMP SetPageSite(IPropertyPageSite* site) override;
  // Creates the dialog (E_OUTOFMEMORY when it cannot be), then OnActivate, then places and
  // shows it. E_UNEXPECTED when already active.
  STDMETHODIMP Activate(HWND parent, LPCRECT rect, BOOL modal) override;
  // OnDeactivate, then the dialog goes. E_UNEXPECTED when not active.
  STDMETHODIMP Deactivate() override;
  // The title string and the dialog's size in pixels; strings allocated with CoTaskMemAlloc.
  STDMETHODIMP GetPageInfo(PROPPAGEINFO* info) override;
  // One object: OnConnect; none: OnDisconnect; several: E_UNEXPECTED.
  STDMETHODIMP SetObjects(ULONG count, IUnknown** objects) override;
  STDMETHODIMP Show(UINT command) override;
  STDMETHODIMP Move(LPCRECT rect) override;
  STDMETHODIMP IsPageDirty() override;
  // OnApplyChanges while dirty, which clears the flag when it succeeds; E_UNEXPECTED without
  // an object or a site.
  STDMETHODIMP Apply() override;
  STDMETHODIMP Help(LPCOLESTR helpDirectory) override;
  STDMETHODIMP TranslateAccelerator(MSG* message) override;

  virtual HRESULT OnConnect(IUnknown* object) { return S_OK; }
  virtual HRESULT OnDisconnect() { return S_OK; }
  virtual HRESULT OnActivate() { return S_OK; }
  virtual HRESULT OnDeactivate() { return S_OK; }
  virtual HRESULT OnApplyChanges() { return S_OK; }
  // Every message of the page's dialog, from WM_INITDIALOG on; FALSE leaves it unhandled.
  virtual INT_PTR OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  HWND m_hwnd = nullptr;  // the dialog while active
  HWND m_Dlg = nullptr;   // the dialog, from its first message on
  ComPtr<IPropertyPageSite> m_pPageSite;
  BOOL m_bDirty = FALSE;

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  const int m_TitleId;
  const int m_DialogId;
  BOOL m_bObjectSet = FALSE;
};
