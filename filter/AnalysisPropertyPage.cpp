#include "filter/AnalysisPropertyPage.h"

#include <new>

#include "filter/PageResourceIds.h"
#include "platform/Platform.h"

CUnknown* WINAPI CAnalysisPropertyPage::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
  auto* page = new (std::nothrow) CAnalysisPropertyPage(outer);
  if (page == nullptr && result != nullptr) *result = E_OUTOFMEMORY;
  return page;
}

CAnalysisPropertyPage::CAnalysisPropertyPage(LPUNKNOWN outer)
    : CBasePropertyPage(nullptr, outer, IDD_ANALYSIS_PAGE, IDS_PAGE_TITLE) {}

HRESULT CAnalysisPropertyPage::OnConnect(IUnknown* object) {
  if (object == nullptr) return E_POINTER;
  // A frame may give new objects without clearing the old: the control held goes first.
  if (control_ != nullptr) OnDisconnect();
  if (FAILED(object->QueryInterface(IID_IAnalysisControl2, control_.PutVoid()))) return E_NOINTERFACE;
  activated_ = FALSE;
  return S_OK;
}

HRESULT CAnalysisPropertyPage::OnDisconnect() {
  if (control_ == nullptr) return E_UNEXPECTED;
  control_.Reset();
  return S_OK;
}

HRESULT CAnalysisPropertyPage::OnActivate() {
  if (control_ != nullptr) control_->GetOptions(&preview_, 1);
  CheckDlgButton(m_Dlg, IDC_PREVIEW, preview_ != 0 ? BST_CHECKED : BST_UNCHECKED);
  activated_ = TRUE;
  return S_OK;
}

HRESULT CAnalysisPropertyPage::OnDeactivate() {
  activated_ = FALSE;
  return S_OK;
}

HRESULT CAnalysisPropertyPage::OnApplyChanges() {
  preview_ = IsDlgButtonChecked(m_Dlg, IDC_PREVIEW) == BST_CHECKED ? 1 : 0;
  // Only the Preview flag: the flip flag after it belongs to the filter.
  if (control_ != nullptr) control_->SetOptions(&preview_, 1);
  return S_OK;
}

INT_PTR CAnalysisPropertyPage::OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_COMMAND) return CBasePropertyPage::OnReceiveMessage(window, message, wParam, lParam);
  // Commands sent while the dialog is being set up are not the user's changes.
  if (activated_) {
    m_bDirty = TRUE;
    if (m_pPageSite != nullptr) m_pPageSite->OnStatusChange(PROPPAGESTATUS_DIRTY);
  }
  return TRUE;
}
