// The filter's property page under a frame that calls it in any order: site set and
// cleared, objects given (the filter, an object without the control interface, none, too
// many), activation, moves and shows, applies, page information, help and accelerators,
// and the user's messages to its dialog (clicks on the check box, commands and other
// messages of any parameters), while the host changes the filter's options.
//
// What must hold: the check box shows the filter's Preview flag when the page is activated;
// an apply that succeeds leaves the page clean, and one made while the page was dirty sets
// the Preview flag from the check box and leaves the flip flag as it was; the page is clean
// or dirty and nothing else; once the frame has let go of the page, it holds no reference
// on the site or the filter.
//
// Input: operations, each an opcode byte and its operands.
#include <cstdint>
#include <cstring>

#include "filter/AnalysisFilter.h"
#include "filter/AnalysisPropertyPage.h"
#include "filter/PageResourceIds.h"
#include "filter/PageResources.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInput.h"
#include "platform/ComPtr.h"
#include "platform/Platform.h"
#include "tests/support/PageSite.h"
#include "tests/support/TestFilters.h"

namespace {

// The page with its dialog in reach, as a user sees it.
class CShownPage final : public CAnalysisPropertyPage {
 public:
  CShownPage() : CAnalysisPropertyPage(nullptr) {}
  HWND Dialog() const { return m_hwnd; }
};

struct Options {
  BYTE preview = 0;
  BYTE flip = 0;
};

class Frame {
 public:
  explicit Frame(FuzzInput& in) : in_(in) {
    HRESULT hr = S_OK;
    filter_ = static_cast<CAnalysisFilter*>(CAnalysisFilter::CreateInstance(nullptr, &hr));
    FUZZ_CHECK(filter_ != nullptr);
    filter_->NonDelegatingAddRef();
    other_->NonDelegatingAddRef();
    page_->NonDelegatingAddRef();
  }

  // The frame lets go as frames do: the page deactivated, its objects and site cleared.
  ~Frame() {
    page_->Deactivate();
    page_->SetObjects(0, nullptr);
    page_->SetPageSite(nullptr);
    page_->NonDelegatingRelease();
    FUZZ_CHECK(site_.references == 1);
    // The frame's reference is the last one.
    FUZZ_CHECK(filter_->NonDelegatingRelease() == 0);
    other_->NonDelegatingRelease();
  }

  void Step() {
    switch (in_.Take<uint8_t>() % 14) {
      case 0:
        page_->SetPageSite(in_.TakeBool() ? &site_ : nullptr);
        break;
      case 1:
        SetObjects();
        break;
      case 2:
        Activate();
        break;
      case 3:
        page_->Deactivate();
        break;
      case 4:
        page_->Show(in_.Take<uint8_t>() % 8);
        break;
      case 5: {
        const RECT rect = TakeRect();
        page_->Move(in_.TakeBool() ? &rect : nullptr);
        break;
      }
      case 6: {
        const HRESULT dirty = page_->IsPageDirty();
        FUZZ_CHECK(dirty == S_OK || dirty == S_FALSE);
        break;
      }
      case 7:
        Apply();
        break;
      case 8:
        PageInfo();
        break;
      case 9: {
        MSG message{};
        page_->Help(nullptr);
        page_->TranslateAccelerator(in_.TakeBool() ? &message : nullptr);
        break;
      }
      case 10:
      case 11:
        if (page_->Dialog() != nullptr) SendMessageW(GetDlgItem(page_->Dialog(), IDC_PREVIEW), BM_CLICK, 0, 0);
        break;
      case 12:
        Message();
        break;
      default: {
        // The host changes the options while the page is open.
        const BYTE options[2] = {static_cast<BYTE>(in_.Take<uint8_t>() & 1), static_cast<BYTE>(in_.Take<uint8_t>() & 1)};
        Control()->SetOptions(options, in_.Take<uint8_t>() % 3);
      }
    }
  }

 private:
  IAnalysisControl* Control() const { return static_cast<IAnalysisControl*>(filter_); }

  Options FilterOptions() const {
    BYTE bytes[2] = {};
    Control()->GetOptions(bytes, 2);
    return {bytes[0], bytes[1]};
  }

  RECT TakeRect() {
    RECT rect;
    rect.left = in_.Take<int16_t>();
    rect.top = in_.Take<int16_t>();
    rect.right = in_.Take<int16_t>();
    rect.bottom = in_.Take<int16_t>();
    return rect;
  }

  void SetObjects() {
    const ULONG count = in_.Take<uint8_t>() % 3;
    IUnknown* objects[2] = {};
    for (ULONG i = 0; i < count; ++i) {
      switch (in_.Take<uint8_t>() % 3) {
        case 0: objects[i] = static_cast<IBaseFilter*>(filter_); break;
        case 1: objects[i] = static_cast<IBaseFilter*>(other_); break;
        default: break;
      }
    }
    const HRESULT hr = page_->SetObjects(count, in_.Take<uint8_t>() % 8 == 0 ? nullptr : objects);
    // None disconnects; one connects when it has the control interface and disconnects when
    // it has not; a null object or too many change nothing.
    if (count == 0 || hr == E_NOINTERFACE) connected_ = false;
    if (count == 1 && hr == S_OK) connected_ = objects[0] == static_cast<IBaseFilter*>(filter_);
  }

  void Activate() {
    const RECT rect = TakeRect();
    // A frame's window as the parent, as frames give; now and then none, which is refused.
    const HWND parent = in_.Take<uint8_t>() % 8 == 0 ? nullptr : GetDesktopWindow();
    const bool active = page_->Dialog() != nullptr;
    const HRESULT hr = page_->Activate(parent, &rect, in_.TakeBool());
    if (active || hr != S_OK || !connected_) return;
    const UINT checked = IsDlgButtonChecked(page_->Dialog(), IDC_PREVIEW);
    FUZZ_CHECK(checked == (FilterOptions().preview != 0 ? BST_CHECKED : BST_UNCHECKED));
  }

  void Apply() {
    const bool dirty = page_->IsPageDirty() == S_OK;
    const Options before = FilterOptions();
    const bool checked = page_->Dialog() != nullptr && IsDlgButtonChecked(page_->Dialog(), IDC_PREVIEW) == BST_CHECKED;
    if (page_->Apply() != S_OK) return;
    FUZZ_CHECK(page_->IsPageDirty() == S_FALSE);
    const Options after = FilterOptions();
    FUZZ_CHECK(after.flip == before.flip);
    if (dirty && connected_ && page_->Dialog() != nullptr) FUZZ_CHECK(after.preview == (checked ? 1 : 0));
  }

  void PageInfo() {
    PROPPAGEINFO info{};
    info.cb = sizeof info;
    if (page_->GetPageInfo(in_.Take<uint8_t>() % 8 == 0 ? nullptr : &info) != S_OK) return;
    CoTaskMemFree(info.pszTitle);
    CoTaskMemFree(info.pszDocString);
    CoTaskMemFree(info.pszHelpFile);
  }

  // What a user's actions and the window system send to a shown dialog, but the messages
  // that only the dialog's making and its end send.
  void Message() {
    if (page_->Dialog() == nullptr) return;
    UINT message = in_.Take<uint8_t>() % 4 == 0 ? in_.Take<uint16_t>() : WM_COMMAND;
    if (message == WM_INITDIALOG || message == WM_DESTROY) message = WM_COMMAND;
    const WPARAM wParam = in_.Take<uint32_t>();
    const LPARAM lParam = in_.Take<uint32_t>();
    const HWND target = in_.TakeBool() ? page_->Dialog() : GetDlgItem(page_->Dialog(), IDC_PREVIEW);
    SendMessageW(target, message, wParam, lParam);
  }

  FuzzInput& in_;
  CAnalysisFilter* filter_ = nullptr;  // the frame's reference
  testsupport::CSinkFilter* other_ = new testsupport::CSinkFilter;
  CShownPage* page_ = new CShownPage;
  testsupport::CPageSite site_;
  bool connected_ = false;  // to the filter, as far as the frame knows
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const bool resources = RegisterPageResources(nullptr);
  FUZZ_CHECK(resources);
  FuzzInput in(data, size);
  Frame frame(in);
  while (!in.Empty()) frame.Step();
  return 0;
}
