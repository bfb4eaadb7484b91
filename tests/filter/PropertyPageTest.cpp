/*
 * Drives the property page as a property frame would: give it a site, connect it to a filter,
 * activate its dialog, click, apply and take it down again. The fixture owns one page and a graph
 * with a real filter, and the tests follow two things through them, the option bytes that pass
 * between dialog and filter and the reference the page holds on the filter. Connecting must come
 * before activating, because the dialog shows the connected filter's options.
 */
#include <gtest/gtest.h>

#include <string>

#include "filter/AnalysisPropertyPage.h"
#include "filter/PageResourceIds.h"
#include "platform/Platform.h"
#include "platform/WideStrings.h"
#include "tests/support/AnalysisGraph.h"
#include "tests/support/PageSite.h"
#include "tests/support/VideoType.h"
#ifndef _WIN32
#include "filter/PageResources.h"
#endif

namespace {

// The page with its dialog in reach, as a user sees it.
class CShownPage final : public CAnalysisPropertyPage {
 public:
  CShownPage() : CAnalysisPropertyPage(nullptr) {}
  // Null while the page is not activated, which TearDown uses to decide whether there is a dialog
  // to close.
  HWND Dialog() const { return m_hwnd; }
};

class AnalysisPage : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef _WIN32
    // A Windows build compiles them from Tarnwick.rc into the program.
    ASSERT_TRUE(RegisterPageResources(nullptr));
#endif
    // Takes the fixture's own reference on the new page. The matching release at the end of
    // TearDown destroys it, so the page is not deleted directly.
    page_->NonDelegatingAddRef();
    ASSERT_NE(graph_.filter, nullptr);
    ASSERT_EQ(page_->SetPageSite(&site_), S_OK);
  }
  void TearDown() override {
    // A test may stop at any stage, so the dialog is closed if it is still open. Then the page
    // lets go of filter and site while both still exist, since the members are destroyed after
    // TearDown.
    if (page_->Dialog() != nullptr) page_->Deactivate();
    page_->SetObjects(0, nullptr);
    page_->SetPageSite(nullptr);
    page_->NonDelegatingRelease();
  }

  void Connect() {
    IUnknown* filter = static_cast<IBaseFilter*>(graph_.filter);
    ASSERT_EQ(page_->SetObjects(1, &filter), S_OK);
  }
  void Activate() {
    const RECT area{0, 0, 300, 300};
    ASSERT_EQ(page_->Activate(GetDesktopWindow(), &area, FALSE), S_OK);
  }
  // BM_CLICK toggles the check box and notifies the dialog as a mouse click would. SendMessageW
  // returns after that is handled, so the page's state can be checked at once.
  void Click() { SendMessageW(GetDlgItem(page_->Dialog(), IDC_PREVIEW), BM_CLICK, 0, 0); }
  // Release reports the count that remains, so adding a reference and dropping it reads the count
  // without changing it. Tests compare it with an earlier reading, because the graph holds
  // references of its own.
  ULONG FilterReferences() {
    IUnknown* filter = static_cast<IBaseFilter*>(graph_.filter);
    filter->AddRef();
    return filter->Release();
  }

  void SetFilterOptions(BYTE preview, BYTE flip) {
    const BYTE options[2] = {preview, flip};
    graph_.control->SetOptions(options, 2);
  }
  std::pair<BYTE, BYTE> FilterOptions() {
    BYTE options[2] = {};
    graph_.control->GetOptions(options, 2);
    return {options[0], options[1]};
  }

  // Declared ahead of graph_, which is built from it; members are initialised in the order of
  // their declaration.
  const testsupport::VideoType type_{MEDIASUBTYPE_YUY2, 64, 48, 16};
  testsupport::AnalysisGraph graph_{type_.type};
  CShownPage* page_ = new CShownPage;
  testsupport::CPageSite site_;
};

TEST_F(AnalysisPage, ShowsItsDialogAndTitle) {
  Connect();
  Activate();
  WCHAR text[64] = {};
  GetWindowTextW(GetDlgItem(page_->Dialog(), 0xFFFF), text, 64);
  EXPECT_EQ(WideString(text), WIDE("Parameters of Tarnwick:"));
  GetWindowTextW(GetDlgItem(page_->Dialog(), IDC_PREVIEW), text, 64);
  EXPECT_EQ(WideString(text), WIDE("Preview"));

  PROPPAGEINFO info{};
  info.cb = sizeof info;
  ASSERT_EQ(page_->GetPageInfo(&info), S_OK);
  EXPECT_EQ(WideString(info.pszTitle), WIDE("Tarnwick"));
  // 164 x 159 dialog units, in the pixels of the dialog's font.
  RECT units{0, 0, 164, 159};
  // Converts the rectangle in place with the font of the open dialog, so the expected size follows
  // the machine's font and no pixel count is fixed here.
  ASSERT_TRUE(MapDialogRect(page_->Dialog(), &units));
  EXPECT_EQ(info.size.cx, units.right);
  EXPECT_EQ(info.size.cy, units.bottom);
  CoTaskMemFree(info.pszTitle);
  // Freeing is right even if the page gave no text, as CoTaskMemFree accepts null.
  CoTaskMemFree(info.pszDocString);
  CoTaskMemFree(info.pszHelpFile);
}

TEST_F(AnalysisPage, CommandsMakeThePageDirtyOnlyWhileActivated) {
  Connect();
  // The message goes straight to the page, as no dialog exists yet. Commands that arrive while a
  // dialog is still being set up must not count as a change by the user.
  page_->OnReceiveMessage(nullptr, WM_COMMAND, 0, 0);
  EXPECT_EQ(page_->IsPageDirty(), S_FALSE) << "before activation";
  EXPECT_EQ(site_.dirtyReports, 0);

  Activate();
  Click();
  EXPECT_EQ(page_->IsPageDirty(), S_OK);
  EXPECT_EQ(site_.dirtyReports, 1);
}

TEST_F(AnalysisPage, AppliesThePreviewFlagOnlyAndLeavesTheFlipFlag) {
  const struct {
    BYTE preview;
    BYTE flip;
  } cases[] = {{1, 1}, {0, 0}, {0, 1}};
  for (const auto& c : cases) {
    SetFilterOptions(c.preview, c.flip);
    Connect();
    Activate();
    EXPECT_EQ(IsDlgButtonChecked(page_->Dialog(), IDC_PREVIEW), c.preview ? BST_CHECKED : BST_UNCHECKED);
    Click();
    ASSERT_EQ(page_->Apply(), S_OK);
    EXPECT_EQ(FilterOptions(), (std::pair<BYTE, BYTE>{static_cast<BYTE>(!c.preview), c.flip}));
    EXPECT_EQ(page_->IsPageDirty(), S_FALSE);
    // Closing and disconnecting lets the next round connect afresh and load the options just set,
    // instead of showing the old check mark.
    ASSERT_EQ(page_->Deactivate(), S_OK);
    ASSERT_EQ(page_->SetObjects(0, nullptr), S_OK);
  }
}

TEST_F(AnalysisPage, ConnectsOnlyToTheFilter) {
  EXPECT_EQ(page_->OnDisconnect(), E_UNEXPECTED) << "never connected";
  testsupport::CSinkFilter other;
  // The filter is a local object. This extra reference keeps its count from reaching zero when the
  // page drops its own, which would delete an object on the stack.
  other.NonDelegatingAddRef();
  IUnknown* object = static_cast<IBaseFilter*>(&other);
  EXPECT_EQ(page_->SetObjects(1, &object), E_NOINTERFACE);
  EXPECT_EQ(page_->OnDisconnect(), E_UNEXPECTED) << "the refused object is not held";

  Connect();
  EXPECT_EQ(page_->OnDisconnect(), S_OK);
  // The first disconnect let go of the filter, so a second has nothing to release and must say so
  // instead of releasing twice.
  EXPECT_EQ(page_->OnDisconnect(), E_UNEXPECTED);
}

// A frame may give the page its objects again without clearing them first.
TEST_F(AnalysisPage, ConnectingAgainLetsGoOfTheFilterItHeld) {
  const ULONG unconnected = FilterReferences();
  Connect();
  Connect();
  // Two connections add one reference in total: the second takes its own and gives back the first.
  EXPECT_EQ(FilterReferences(), unconnected + 1);
  testsupport::CSinkFilter other;
  other.NonDelegatingAddRef();
  IUnknown* refused = static_cast<IBaseFilter*>(&other);
  EXPECT_EQ(page_->SetObjects(1, &refused), E_NOINTERFACE);
  // The held filter is let go even though its replacement is refused, so a failed connection
  // leaves the page with no filter at all.
  EXPECT_EQ(FilterReferences(), unconnected);
  EXPECT_EQ(page_->OnDisconnect(), E_UNEXPECTED);
}

// A frame that lets go of the page without clearing its objects must not keep the filter.
TEST_F(AnalysisPage, APageReleasedWhileConnectedLetsGoOfTheFilter) {
  const ULONG unconnected = FilterReferences();
  // A page apart from the fixture's, so that it can be released without SetObjects(0, nullptr),
  // which TearDown calls for the other one.
  auto* page = new CShownPage;
  page->NonDelegatingAddRef();
  IUnknown* filter = static_cast<IBaseFilter*>(graph_.filter);
  ASSERT_EQ(page->SetObjects(1, &filter), S_OK);
  EXPECT_EQ(FilterReferences(), unconnected + 1);
  // This was the last reference, so the page is destroyed here, and its destruction has to give
  // the filter back.
  page->NonDelegatingRelease();
  EXPECT_EQ(FilterReferences(), unconnected);
}

}  // namespace
