/*
 * Builds dialogs from a template, once by resource id and once straight from memory, and checks
 * the windows, messages and errors that result. The procedure under test appends each message to
 * one global list, which the fixture empties before each test. Tests read that list to see what
 * the dialog was told and in what order. A last test loads string resources into buffers of
 * different sizes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/Resources.h"

namespace {

using tarnwick::platform::DialogTemplate;

constexpr WORD kDialogId = 101;
constexpr int kCheckBoxId = 1001;

// A property page's dialog: a line of text and a check box.
DialogTemplate PageTemplate() {
  // Position and size are in dialog units, which depend on the font, not in pixels.
  DialogTemplate page(WS_CHILD | DS_SETFONT, 0, 0, 164, 159, u"", 8, u"MS Sans Serif");
  page.AddControl(DialogTemplate::kStatic, u"Parameters:", 0xFFFF, SS_LEFT, 7, 7, 125, 10)
      .AddControl(DialogTemplate::kButton, u"Preview", kCheckBoxId, BS_AUTOCHECKBOX | WS_TABSTOP, 7, 19, 65, 15);
  return page;
}

struct Message {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// Global because a dialog procedure receives no pointer to the test that created the dialog.
std::vector<Message> received;

INT_PTR CALLBACK RecordingProcedure(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  received.push_back({message, wParam, lParam});
  // Answers TRUE to WM_COMMAND alone, so a test can see the procedure's result come back through
  // SendMessageW.
  return message == WM_COMMAND ? TRUE : FALSE;
}

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    received.clear();
    const tarnwick::platform::ResourceEntry entry{RT_DIALOG, MAKEINTRESOURCEW(kDialogId), page_.Data(), page_.Size()};
    ASSERT_TRUE(tarnwick::platform::RegisterResources(nullptr, &entry, 1));
  }

  // Built before SetUp runs, so its bytes are ready when the resource entry takes their address.
  DialogTemplate page_ = PageTemplate();
};

TEST_F(Dialogs, ResourceDialogIsBuiltAndInitialised) {
  HWND dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kDialogId), GetDesktopWindow(), RecordingProcedure, 77);
  ASSERT_NE(dialog, nullptr);
  // Creation may send the procedure nothing but WM_INITDIALOG, whose lParam is the last argument
  // of the call above.
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].message, WM_INITDIALOG);
  EXPECT_EQ(received[0].lParam, 77);
  // The focus goes to the first tab stop: the check box.
  HWND checkBox = GetDlgItem(dialog, kCheckBoxId);
  ASSERT_NE(checkBox, nullptr);
  EXPECT_EQ(reinterpret_cast<HWND>(received[0].wParam), checkBox);
  EXPECT_EQ(GetParent(checkBox), dialog);
  EXPECT_EQ(GetParent(dialog), GetDesktopWindow());

  // Static text's id, -1 in the description, is the 16 bits of the template.
  EXPECT_EQ(GetDlgItem(dialog, -1), nullptr);
  WCHAR text[32];
  EXPECT_EQ(GetWindowTextW(GetDlgItem(dialog, 0xFFFF), text, 32), 11);
  EXPECT_EQ(std::u16string(text), u"Parameters:");
  RECT rect{};
  ASSERT_TRUE(GetWindowRect(dialog, &rect));
  // A horizontal unit is a quarter of the font's base width and a vertical one an eighth of its
  // height. With bases of 6 and 13 the dialog is 164 * 6 / 4 = 246 pixels wide and 159 * 13 / 8 =
  // 258 high, rounded down.
  EXPECT_EQ(rect.right - rect.left, 164 * 6 / 4);
  EXPECT_EQ(rect.bottom - rect.top, 159 * 13 / 8);

  // The call returns the previous value, here 0, so reading the slot back is what proves the
  // store.
  EXPECT_EQ(SetWindowLongPtrW(dialog, DWLP_USER, 1234), 0);
  EXPECT_EQ(GetWindowLongPtrW(dialog, DWLP_USER), 1234);

  EXPECT_TRUE(DestroyWindow(dialog));
  EXPECT_EQ(received.back().message, WM_DESTROY);
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_FALSE(IsWindow(checkBox));
}

TEST_F(Dialogs, ClickingTheCheckBoxTogglesItAndTellsTheDialog) {
  HWND dialog = CreateDialogIndirectParamW(nullptr, page_.Data(), GetDesktopWindow(), RecordingProcedure, 0);
  ASSERT_NE(dialog, nullptr);
  // Drops the WM_INITDIALOG from creation, so that what follows counts only the messages of the
  // click.
  received.clear();
  EXPECT_EQ(IsDlgButtonChecked(dialog, kCheckBoxId), BST_UNCHECKED);
  ASSERT_TRUE(CheckDlgButton(dialog, kCheckBoxId, BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dialog, kCheckBoxId), BST_CHECKED);
  EXPECT_TRUE(received.empty());  // setting the state is not a click

  HWND checkBox = GetDlgItem(dialog, kCheckBoxId);
  // The box is checked at this point, so one click clears it. The dialog then gets one WM_COMMAND
  // with the control's id in the low word of wParam, the notification in the high word and the
  // control's window in lParam.
  SendMessageW(checkBox, BM_CLICK, 0, 0);
  EXPECT_EQ(IsDlgButtonChecked(dialog, kCheckBoxId), BST_UNCHECKED);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].message, WM_COMMAND);
  EXPECT_EQ(received[0].wParam, MAKEWPARAM(kCheckBoxId, BN_CLICKED));
  EXPECT_EQ(reinterpret_cast<HWND>(received[0].lParam), checkBox);

  // A message sent to the dialog is answered by its procedure.
  EXPECT_EQ(SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kCheckBoxId, BN_CLICKED), 0), TRUE);
  // No control has this id, so there is nothing to check.
  EXPECT_FALSE(CheckDlgButton(dialog, 4242, BST_CHECKED));
  DestroyWindow(dialog);
}

TEST_F(Dialogs, UnreadableTemplatesAndOrphanChildrenCreateNothing) {
  // Takes eight bytes off the end, so reading the template runs out of data. That must give a
  // different error from an id that was never registered, such as 103 below.
  const tarnwick::platform::ResourceEntry truncated{RT_DIALOG, MAKEINTRESOURCEW(102), page_.Data(),
                                                    page_.Size() - 8};
  ASSERT_TRUE(tarnwick::platform::RegisterResources(nullptr, &truncated, 1));
  const HWND desktop = GetDesktopWindow();
  EXPECT_EQ(CreateDialogParamW(nullptr, MAKEINTRESOURCEW(102), desktop, RecordingProcedure, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CreateDialogParamW(nullptr, MAKEINTRESOURCEW(103), desktop, RecordingProcedure, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  // The page's dialog is a child window.
  EXPECT_EQ(CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kDialogId), nullptr, RecordingProcedure, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_TLW_WITH_WSCHILD);
  // The failures must come before the procedure is called: it may not see a dialog that is never
  // returned.
  EXPECT_TRUE(received.empty());
  EXPECT_TRUE(IsWindow(desktop));
  // The desktop window belongs to the system, so a program cannot destroy it.
  EXPECT_FALSE(DestroyWindow(desktop));
}

TEST(StringResources, LoadCopiesAndCutsToTheBuffer) {
  static const char16_t title[] = u"Tarnwick";
  // The size covers the eight characters without their null; LoadStringW has to add one to the
  // copy.
  const tarnwick::platform::ResourceEntry entry{RT_STRING, MAKEINTRESOURCEW(1), title, 8 * sizeof(char16_t)};
  ASSERT_TRUE(tarnwick::platform::RegisterResources(nullptr, &entry, 1));
  WCHAR buffer[16];
  EXPECT_EQ(LoadStringW(nullptr, 1, buffer, 16), 8);
  EXPECT_EQ(std::u16string(buffer), u"Tarnwick");
  // Room for five means four characters and the null, and the result counts the characters copied.
  EXPECT_EQ(LoadStringW(nullptr, 1, buffer, 5), 4);
  EXPECT_EQ(std::u16string(buffer), u"Tarn");
  EXPECT_EQ(LoadStringW(nullptr, 2, buffer, 16), 0);
}

}  // namespace
