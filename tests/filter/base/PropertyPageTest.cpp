/*
 * Drives the property page base class as a property frame would, through a subclass that logs each
 * hook it receives. The tests call the page's public methods and check the return codes and, where
 * it matters, the log. CPageSite plays two parts, the page's site and the object the page edits.
 * Outside Windows the fixture registers the dialog and title from memory under the ids the page is
 * constructed with, so they must be registered before a test asks for either.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PropertyPageTestIds.h"
#include "platform/ComPtr.h"
#include "tests/support/PageSite.h"
#include "filter/base/PropertyPage.h"
#include "platform/Resources.h"
#include "platform/WideStrings.h"
#ifndef _WIN32
#include "platform/DialogTemplate.h"
#endif

namespace {

#ifndef _WIN32
using tarnwick::platform::DialogTemplate;
#endif
using testsupport::CPageSite;

constexpr int kDialogId = TEST_PAGE_DIALOG;
constexpr int kTitleId = TEST_PAGE_TITLE;
constexpr int kCheckBoxId = TEST_PAGE_OPTION;

// Records the page operations in the order they come, and marks itself dirty on a command.
class CRecordingPage final : public CBasePropertyPage {
 public:
  CRecordingPage() : CBasePropertyPage("recording page", nullptr, kDialogId, kTitleId) {}

  HRESULT OnConnect(IUnknown*) override { return Note("connect"); }
  HRESULT OnDisconnect() override { return Note("disconnect"); }
  // The text records whether the dialog exists at that moment: it must be there before OnActivate
  // and still be there during OnDeactivate.
  HRESULT OnActivate() override { return Note(IsWindow(m_Dlg) ? "activate" : "activate without dialog"); }
  HRESULT OnDeactivate() override { return Note(IsWindow(m_hwnd) ? "deactivate" : "deactivate without dialog"); }
  HRESULT OnApplyChanges() override { return Note("apply"); }
  // WM_INITDIALOG is noted and then passed on to the base class, while WM_COMMAND ends here. The
  // dirty flag set here is what lets a later Apply reach OnApplyChanges.
  INT_PTR OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_INITDIALOG) Note("init dialog");
    if (message == WM_COMMAND) {
      Note("command");
      m_bDirty = TRUE;
      return TRUE;
    }
    return CBasePropertyPage::OnReceiveMessage(window, message, wParam, lParam);
  }

  HWND Dialog() const { return m_hwnd; }
  std::vector<std::string> calls;

 private:
  HRESULT Note(const char* call) {
    calls.emplace_back(call);
    return S_OK;
  }
};

// Returning FALSE leaves each message to the default dialog handling, which is enough for a dialog
// that is only measured.
INT_PTR CALLBACK IgnoreMessages(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
class PropertyPage : public ::testing::Test {
 protected:
#ifndef _WIN32
  // The same dialog and title as PropertyPageTest.rc, which a Windows build compiles into
  // the program.
  void SetUp() override {
    // The title's size leaves out its terminator: six 16-bit characters are 12 bytes, less 2 makes
    // 10.
    const tarnwick::platform::ResourceEntry entries[] = {
        {RT_DIALOG, MAKEINTRESOURCEW(kDialogId), dialog_.Data(), dialog_.Size()},
        {RT_STRING, MAKEINTRESOURCEW(kTitleId), title_, sizeof title_ - sizeof(WCHAR)},
    };
    ASSERT_TRUE(tarnwick::platform::RegisterResources(nullptr, entries, 2));
  }

  static DialogTemplate Dialog() {
    // The 100 x 80 size is in dialog units and is repeated in the size test; change both together.
    DialogTemplate page(WS_CHILD | DS_SETFONT, 0, 0, 100, 80, u"", 8, u"MS Sans Serif");
    page.AddControl(DialogTemplate::kButton, u"Option", kCheckBoxId, BS_AUTOCHECKBOX | WS_TABSTOP, 7, 7, 65, 15);
    return page;
  }

  DialogTemplate dialog_ = Dialog();
  const WCHAR title_[6] = u"Title";
#endif
  ComPtr<CRecordingPage> page{new CRecordingPage};
  CPageSite site;
};

TEST_F(PropertyPage, FrameCallsReachThePageInOrder) {
  IUnknown* object = &site;
  ASSERT_EQ(page->SetPageSite(&site), S_OK);
  ASSERT_EQ(page->SetObjects(1, &object), S_OK);
  const RECT where{10, 10, 200, 150};
  // The frame's window; the desktop stands in for it.
  const HWND frame = GetDesktopWindow();
  ASSERT_EQ(page->Activate(frame, &where, FALSE), S_OK);
  // The refused call must not run the hook again: the log at the end holds a single "activate".
  EXPECT_EQ(page->Activate(frame, &where, FALSE), E_UNEXPECTED);
  EXPECT_TRUE(IsWindowVisible(page->Dialog()));

  EXPECT_EQ(page->IsPageDirty(), S_FALSE);
  EXPECT_EQ(page->Apply(), S_OK);  // clean: nothing to apply
  // The click makes the check box send WM_COMMAND to the dialog, which marks the page dirty. Of
  // the two Apply calls only the one after it is logged.
  SendMessageW(GetDlgItem(page->Dialog(), kCheckBoxId), BM_CLICK, 0, 0);
  EXPECT_EQ(page->IsPageDirty(), S_OK);
  EXPECT_EQ(page->Apply(), S_OK);
  EXPECT_EQ(page->IsPageDirty(), S_FALSE);

  ASSERT_EQ(page->Deactivate(), S_OK);
  EXPECT_EQ(page->Deactivate(), E_UNEXPECTED);
  // Passing no objects is how a frame disconnects the page. Teardown mirrors the setup:
  // deactivate, drop the object, then drop the site.
  ASSERT_EQ(page->SetObjects(0, nullptr), S_OK);
  ASSERT_EQ(page->SetPageSite(nullptr), S_OK);
  // The site served as both site and object, so a count of 1 shows that the page gave back both
  // references.
  EXPECT_EQ(site.references, 1u);
  EXPECT_EQ(page->calls, (std::vector<std::string>{"connect", "init dialog", "activate", "command", "apply",
                                                   "deactivate", "disconnect"}));
}

TEST_F(PropertyPage, ApplyNeedsAnObjectAndASite) {
  EXPECT_EQ(page->Apply(), E_UNEXPECTED);
  IUnknown* object = &site;
  page->SetObjects(1, &object);
  // An object alone is not enough; the site is still missing.
  EXPECT_EQ(page->Apply(), E_UNEXPECTED);
  // A site can be cleared only when one is set, and set only when none is, as the next calls show.
  EXPECT_EQ(page->SetPageSite(nullptr), E_UNEXPECTED);
  page->SetPageSite(&site);
  EXPECT_EQ(page->SetPageSite(&site), E_UNEXPECTED);
  // Succeeds although the page was never activated: a clean page has nothing to apply and needs no
  // dialog.
  EXPECT_EQ(page->Apply(), S_OK);
  // The page edits one object at a time, so two are refused even when they are the same.
  IUnknown* two[] = {object, object};
  EXPECT_EQ(page->SetObjects(2, two), E_UNEXPECTED);
  page->SetPageSite(nullptr);
}

TEST_F(PropertyPage, InfoGivesTheTitleAndTheDialogSizeInPixels) {
  PROPPAGEINFO info{};
  ASSERT_EQ(page->GetPageInfo(&info), S_OK);
  EXPECT_EQ(WideString(info.pszTitle), WIDE("Title"));
  // 100 × 80 dialog units, in the pixels of the dialog's font.
  const HWND reference =
      CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kDialogId), GetDesktopWindow(), IgnoreMessages, 0);
  ASSERT_NE(reference, nullptr);
  RECT units{0, 0, 100, 80};
  ASSERT_TRUE(MapDialogRect(reference, &units));
  DestroyWindow(reference);
  EXPECT_EQ(info.size.cx, units.right);
  EXPECT_EQ(info.size.cy, units.bottom);
  EXPECT_EQ(info.pszDocString, nullptr);
  // The title was allocated for the caller, who has to free it.
  CoTaskMemFree(info.pszTitle);
  // Asking for the size must not run any of the page's hooks, not even the dialog's
  // initialisation.
  EXPECT_TRUE(page->calls.empty());
}

}  // namespace
