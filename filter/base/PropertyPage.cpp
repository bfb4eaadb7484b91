/*
 * Runs a property page's dialog and its state between the calls of the page frame. Activate
 * creates the dialog with the page's pointer as its parameter; DialogProc stores that pointer in
 * the window and routes later messages to OnReceiveMessage. SetObjects and SetPageSite supply what
 * Apply requires, and m_bDirty decides whether Apply has work to do. This class only clears that
 * flag, so a derived page has to raise it.
 */
#include "filter/base/PropertyPage.h"

#include <cstring>

#include "filter/base/ModuleContaining.h"
#include "platform/LastError.h"
#include "platform/Module.h"
#include "platform/Resources.h"
#include "platform/WideStrings.h"

namespace {

// The module that holds this code, whose resources the page's ids name.
HINSTANCE PageModule() { return ModuleContaining(reinterpret_cast<const void*>(&PageModule)); }

// Handles nothing, so measuring the dialog never reaches a page's OnReceiveMessage.
INT_PTR CALLBACK MeasuringProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Takes a length because string resources need not end in a null. Eight characters allocate 9 * 2
// = 18 bytes, copy 16 and put the terminator at copy[8]. The receiver frees the result with
// CoTaskMemFree.
LPOLESTR TaskCopy(const WCHAR* text, size_t length) {
  auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((length + 1) * sizeof(WCHAR)));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, length * sizeof(WCHAR));
  copy[length] = 0;
  return copy;
}

}  // namespace

CBasePropertyPage::CBasePropertyPage(const char* name, IUnknown* outer, int dialogId, int titleId)
    : CUnknown(name, outer), m_TitleId(titleId), m_DialogId(dialogId) {}

CBasePropertyPage::~CBasePropertyPage() {
  // The window holds a raw pointer to this page, so it must not outlive it. OnDeactivate is not
  // called on this path.
  if (m_hwnd != nullptr) DestroyWindow(m_hwnd);
}

STDMETHODIMP CBasePropertyPage::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (riid == IID_IPropertyPage) return GetInterface(static_cast<IPropertyPage*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(riid, object);
}

STDMETHODIMP CBasePropertyPage::SetPageSite(IPropertyPageSite* site) {
  if (site != nullptr) {
    if (m_pPageSite != nullptr) return E_UNEXPECTED;
    m_pPageSite = ComPtr<IPropertyPageSite>(site);
    return S_OK;
  }
  // Releasing a site when none is set is refused as well.
  if (m_pPageSite == nullptr) return E_UNEXPECTED;
  m_pPageSite.Reset();
  return S_OK;
}

STDMETHODIMP CBasePropertyPage::Activate(HWND parent, LPCRECT rect, BOOL) {
  if (rect == nullptr) return E_POINTER;
  if (m_hwnd != nullptr) return E_UNEXPECTED;
  // m_hwnd is assigned only once creation returns, so a handler of WM_INITDIALOG must use m_Dlg or
  // its window argument.
  m_hwnd = CreateDialogParamW(PageModule(), MAKEINTRESOURCEW(static_cast<WORD>(m_DialogId)), parent, DialogProc,
                              reinterpret_cast<LPARAM>(this));
  if (m_hwnd == nullptr) return E_OUTOFMEMORY;
  // Runs before Move and Show, so a page can fill its controls before it is placed and shown.
  OnActivate();
  Move(rect);
  return Show(SW_SHOWNORMAL);
}

STDMETHODIMP CBasePropertyPage::Deactivate() {
  if (m_hwnd == nullptr) return E_UNEXPECTED;
  // Comes first, while the controls can still be read.
  OnDeactivate();
  DestroyWindow(m_hwnd);
  m_hwnd = nullptr;
  m_Dlg = nullptr;
  return S_OK;
}

STDMETHODIMP CBasePropertyPage::GetPageInfo(PROPPAGEINFO* info) {
  if (info == nullptr) return E_POINTER;
  const HINSTANCE module = PageModule();
  LPWSTR title = nullptr;
  // With a buffer size of 0, LoadStringW copies nothing: it points title at the resource itself
  // and returns the length. A missing string gives 0, and the title is then just a terminator.
  const int length = LoadStringW(module, static_cast<UINT>(m_TitleId), reinterpret_cast<LPWSTR>(&title), 0);
  // The dialog is made for a moment to learn its size in pixels; a page's dialog is a child
  // window, which needs a parent.
  HWND measured = CreateDialogParamW(module, MAKEINTRESOURCEW(static_cast<WORD>(m_DialogId)), GetDesktopWindow(),
                                     MeasuringProc, 0);
  if (measured == nullptr) return HRESULT_FROM_WIN32(GetLastError());
  RECT rect{};
  GetWindowRect(measured, &rect);
  DestroyWindow(measured);

  // Also leaves the optional description and help strings null.
  std::memset(info, 0, sizeof *info);
  info->cb = sizeof *info;
  info->pszTitle = TaskCopy(title != nullptr ? title : WIDE(""), length > 0 ? static_cast<size_t>(length) : 0);
  if (info->pszTitle == nullptr) return E_OUTOFMEMORY;
  // The window rectangle is in screen coordinates, so only the differences matter: left 100 and
  // right 420 give a width of 320.
  info->size = SIZE{rect.right - rect.left, rect.bottom - rect.top};
  return S_OK;
}

STDMETHODIMP CBasePropertyPage::SetObjects(ULONG count, IUnknown** objects) {
  if (count == 1) {
    if (objects == nullptr || objects[0] == nullptr) return E_POINTER;
    m_bObjectSet = TRUE;
    // Cleared before OnConnect, so a page may mark itself dirty while connecting.
    m_bDirty = FALSE;
    return OnConnect(objects[0]);
  }
  if (count == 0) {
    m_bObjectSet = FALSE;
    return OnDisconnect();
  }
  return E_UNEXPECTED;
}

STDMETHODIMP CBasePropertyPage::Show(UINT command) {
  if (m_hwnd == nullptr) return E_UNEXPECTED;
  if (command != SW_SHOW && command != SW_SHOWNORMAL && command != SW_HIDE) return E_INVALIDARG;
  // ShowWindow returns whether the window was visible before, not success, so its result is no
  // error to report.
  ShowWindow(m_hwnd, static_cast<int>(command));
  return S_OK;
}

STDMETHODIMP CBasePropertyPage::Move(LPCRECT rect) {
  if (rect == nullptr) return E_POINTER;
  if (m_hwnd == nullptr) return E_UNEXPECTED;
  // MoveWindow wants a width and height: a rect of 10, 20, 310, 220 becomes 300 by 200 at 10, 20.
  MoveWindow(m_hwnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
  return S_OK;
}

// S_FALSE also passes SUCCEEDED, so callers must compare with S_OK.
STDMETHODIMP CBasePropertyPage::IsPageDirty() { return m_bDirty ? S_OK : S_FALSE; }

STDMETHODIMP CBasePropertyPage::Apply() {
  if (!m_bObjectSet || m_pPageSite == nullptr) return E_UNEXPECTED;
  if (!m_bDirty) return S_OK;
  const HRESULT hr = OnApplyChanges();
  // After a failure the page stays dirty, so a later Apply tries again.
  if (SUCCEEDED(hr)) m_bDirty = FALSE;
  return hr;
}

STDMETHODIMP CBasePropertyPage::Help(LPCOLESTR) { return E_NOTIMPL; }

STDMETHODIMP CBasePropertyPage::TranslateAccelerator(MSG*) { return E_NOTIMPL; }

INT_PTR CBasePropertyPage::OnReceiveMessage(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

INT_PTR CALLBACK CBasePropertyPage::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CBasePropertyPage* page = nullptr;
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    page = reinterpret_cast<CBasePropertyPage*>(lParam);
    if (page != nullptr) page->m_Dlg = window;
  } else {
    // Messages that arrive before WM_INITDIALOG find no pointer stored yet and are left unhandled.
    page = reinterpret_cast<CBasePropertyPage*>(GetWindowLongPtrW(window, DWLP_USER));
  }
  return page != nullptr ? page->OnReceiveMessage(window, message, wParam, lParam) : FALSE;
}
