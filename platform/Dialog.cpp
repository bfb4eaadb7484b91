/*
 * Keeps dialogs and their controls as objects in memory and runs them by direct calls. A creation
 * function parses a template through TemplateReader into a tree of HWND__, enters the dialog and
 * its controls in the set of live windows, and sends WM_INITDIALOG. From then on SendMessageW is
 * the hub: it calls a dialog's procedure, and handles check-state messages and clicks for controls
 * itself. One lock, windowsLock, guards the set and the fields of live windows; it is not
 * recursive, so it is released before a dialog procedure runs, which may call back into these
 * functions.
 */
#include "platform/Dialog.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/Resources.h"

// A window: a dialog, or one of its controls.
struct HWND__ {
  HWND parent = nullptr;
  // Owned here, in template order. Each control is its own allocation, so its address, which
  // serves as its handle, stays valid while the vector grows.
  std::vector<std::unique_ptr<HWND__>> controls;
  std::u16string className;
  std::u16string text;
  DWORD style = 0;
  int id = 0;
  RECT rect{};
  UINT check = BST_UNCHECKED;
  bool isDialog = false;
  DLGPROC procedure = nullptr;
  LONG_PTR messageResult = 0;
  LONG_PTR user = 0;
  LONG_PTR userData = 0;
};

namespace {

constexpr LONG kBaseUnitX = 6;
constexpr LONG kBaseUnitY = 13;

std::mutex windowsLock;
std::set<HWND>& Windows() {
  static std::set<HWND> windows;
  return windows;
}

// The caller holds windowsLock. The pointer is only looked up, not followed, so a stale handle can
// be tested.
bool Live(HWND window) { return window != nullptr && Windows().count(window) != 0; }

// Scales the edges, not the width and height, so rounding falls on the edges: x = 1 and cx = 1
// give left 6 / 4 = 1 and right 12 / 4 = 3, a width of 2.
RECT ToPixels(short x, short y, short cx, short cy) {
  return RECT{x * kBaseUnitX / 4, y * kBaseUnitY / 8, (x + cx) * kBaseUnitX / 4, (y + cy) * kBaseUnitY / 8};
}

bool IsAutomaticButton(const HWND__& control) {
  const DWORD type = control.style & BS_TYPEMASK;
  return control.className == u"Button" &&
         (type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE || type == BS_AUTORADIOBUTTON);
}

// Reads a template within size bytes (unbounded for a template given by pointer alone).
class TemplateReader {
 public:
  TemplateReader(const BYTE* data, size_t size) : data_(data), size_(size) {}

  bool Word(WORD& value) { return Bytes(&value, 2); }
  bool Dword(DWORD& value) { return Bytes(&value, 4); }
  bool Short(short& value) { return Bytes(&value, 2); }
  // Rounds up to a multiple of four, counted from the start of the template rather than from the
  // address: 26 becomes 28, and 28 stays. The result may lie past the end; the next field read
  // then fails.
  void AlignToDword() { offset_ = (offset_ + 3) & ~size_t{3}; }
  bool Skip(size_t count) {
    if (count > size_ - std::min(offset_, size_)) return false;
    offset_ += count;
    return true;
  }

  bool String(std::u16string& text) {
    text.clear();
    for (WORD c = 0;;) {
      if (!Word(c)) return false;
      if (c == 0) return true;
      text += static_cast<char16_t>(c);
    }
  }

  // A menu, class or title field: nothing, an ordinal, or a string.
  bool StringOrOrdinal(std::u16string& text, WORD& ordinal) {
    ordinal = 0;
    WORD first = 0;
    if (!Word(first)) return false;
    if (first == 0) {
      text.clear();
      return true;
    }
    // 0xFFFF marks an ordinal in the next word: 0xFFFF, 0x0080 as a class field gives the atom for
    // Button.
    if (first == 0xFFFF) {
      text.clear();
      return Word(ordinal);
    }
    text.assign(1, static_cast<char16_t>(first));
    std::u16string rest;
    if (!String(rest)) return false;
    text += rest;
    return true;
  }

 private:
  bool Bytes(void* out, size_t count) {
    // Comparing with what remains, instead of adding count to offset_, cannot overflow even when
    // size_ is SIZE_MAX. The first test is needed because AlignToDword can move past the end.
    if (offset_ > size_ || count > size_ - offset_) return false;
    std::memcpy(out, data_ + offset_, count);
    offset_ += count;
    return true;
  }

  const BYTE* data_;
  size_t size_;
  size_t offset_ = 0;
};

// Predefined classes come as atoms. With atom 0 the name stands; an unlisted atom comes with an
// empty name and so gives an empty class.
std::u16string ClassName(const std::u16string& name, WORD atom) {
  switch (atom) {
    case 0x0080: return u"Button";
    case 0x0081: return u"Edit";
    case 0x0082: return u"Static";
    case 0x0083: return u"ListBox";
    case 0x0084: return u"ScrollBar";
    case 0x0085: return u"ComboBox";
    default: return name;
  }
}

// Returns null as soon as a read runs past the end, and the unique_ptr frees whatever was built so
// far. The order of the reads is the layout of the template, so it must not change.
std::unique_ptr<HWND__> ReadTemplate(const BYTE* data, size_t size, HWND parent) {
  TemplateReader reader(data, size);
  auto dialog = std::make_unique<HWND__>();
  WORD count = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD extended = 0;
  if (!reader.Dword(dialog->style) || !reader.Dword(extended) || !reader.Word(count) || !reader.Short(x) ||
      !reader.Short(y) || !reader.Short(cx) || !reader.Short(cy)) {
    return nullptr;
  }
  // The extended form starts with version 1 and signature 0xFFFF.
  if ((dialog->style & 0xFFFF) == 1 && (dialog->style >> 16) == 0xFFFF) return nullptr;
  std::u16string ignored;
  WORD ordinal = 0;
  if (!reader.StringOrOrdinal(ignored, ordinal) || !reader.StringOrOrdinal(ignored, ordinal) ||
      !reader.String(dialog->text)) {
    return nullptr;
  }
  WORD pointSize = 0;
  // The font fields are present only with DS_SETFONT; reading them without it would misplace the
  // controls that follow.
  if ((dialog->style & DS_SETFONT) && (!reader.Word(pointSize) || !reader.String(ignored))) return nullptr;
  dialog->className = u"#32770";
  dialog->isDialog = true;
  dialog->parent = parent;
  dialog->rect = ToPixels(x, y, cx, cy);
  for (WORD i = 0; i < count; ++i) {
    reader.AlignToDword();
    auto control = std::make_unique<HWND__>();
    WORD id = 0;
    if (!reader.Dword(control->style) || !reader.Dword(extended) || !reader.Short(x) || !reader.Short(y) ||
        !reader.Short(cx) || !reader.Short(cy) || !reader.Word(id)) {
      return nullptr;
    }
    std::u16string className;
    WORD atom = 0;
    WORD creationSize = 0;
    // The size of the creation data counts its own word: 6 means four more bytes to skip, while 0
    // and 2 mean none.
    if (!reader.StringOrOrdinal(className, atom) || !reader.StringOrOrdinal(control->text, ordinal) ||
        !reader.Word(creationSize) || (creationSize > 2 && !reader.Skip(creationSize - 2))) {
      return nullptr;
    }
    control->className = ClassName(className, atom);
    control->id = id;  // a template holds 16 bits: static text's usual -1 reads as 0xFFFF
    control->parent = dialog.get();
    control->rect = ToPixels(x, y, cx, cy);
    dialog->controls.push_back(std::move(control));
  }
  return dialog;
}

HWND FirstTabStop(HWND dialog) {
  for (const auto& control : dialog->controls) {
    if (control->style & WS_TABSTOP) return control.get();
  }
  return nullptr;
}

HWND CreateFrom(const BYTE* data, size_t size, HWND parent, DLGPROC procedure, LPARAM init) {
  std::unique_ptr<HWND__> dialog;
  try {
    dialog = ReadTemplate(data, size, parent);
    if (dialog == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    if ((dialog->style & WS_CHILD) && parent == nullptr) {
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
    dialog->procedure = procedure;
    const std::lock_guard hold(windowsLock);
    Windows().insert(dialog.get());
    for (const auto& control : dialog->controls) Windows().insert(control.get());
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HWND window = dialog.release();
  // Sent after the lock is gone and the controls are registered, so the procedure can already find
  // and set them. Its result is not used.
  SendMessageW(window, WM_INITDIALOG, reinterpret_cast<WPARAM>(FirstTabStop(window)), init);
  return window;
}

// Clicking a button: an automatic one changes its own state, then the dialog is told.
LRESULT Click(HWND control) {
  HWND dialog = nullptr;
  int id = 0;
  {
    const std::lock_guard hold(windowsLock);
    if (IsAutomaticButton(*control)) {
      const DWORD type = control->style & BS_TYPEMASK;
      if (type == BS_AUTOCHECKBOX) control->check = control->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
      // Cycles unchecked, checked, indeterminate: 0, 1, 2, then (2 + 1) % 3 = 0.
      if (type == BS_AUTO3STATE) control->check = (control->check + 1) % 3;
      if (type == BS_AUTORADIOBUTTON) control->check = BST_CHECKED;
    }
    dialog = control->parent;
    id = control->id;
  }
  // SendMessageW takes windowsLock itself, so the lock must be gone and the values copied out by
  // now.
  if (dialog != nullptr) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                 reinterpret_cast<LPARAM>(control));
  }
  return 0;
}

// Maps an index to the field behind it, or null when the window has none: a control has only its
// user data. The caller holds windowsLock, has checked the window, and keeps the lock while using
// the pointer.
LONG_PTR* LongSlot(HWND window, int index) {
  if (index == GWLP_USERDATA) return &window->userData;
  if (!window->isDialog) return nullptr;
  if (index == DWLP_MSGRESULT) return &window->messageResult;
  if (index == DWLP_USER) return &window->user;
  return nullptr;
}

}  // namespace

HWND WINAPI GetDesktopWindow() {
  // The static initialiser runs once, even with several threads. isDialog stays false, so
  // DestroyWindow refuses this window, which was not allocated with new.
  static const HWND desktop = [] {
    static HWND__ window;
    window.className = u"#32769";
    window.style = WS_VISIBLE;
    const std::lock_guard hold(windowsLock);
    Windows().insert(&window);
    return &window;
  }();
  return desktop;
}

HWND WINAPI CreateDialogIndirectParamW(HINSTANCE, LPCDLGTEMPLATEW dialogTemplate, HWND parent,
                                       DLGPROC procedure, LPARAM init) {
  if (dialogTemplate == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateFrom(reinterpret_cast<const BYTE*>(dialogTemplate), SIZE_MAX, parent, procedure, init);
}

HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC procedure,
                               LPARAM init) {
  const HRSRC resource = FindResourceW(instance, templateName, RT_DIALOG);
  if (resource == nullptr) return nullptr;
  const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(instance, resource)));
  return CreateFrom(data, SizeofResource(instance, resource), parent, procedure, init);
}

BOOL WINAPI DestroyWindow(HWND window) {
  {
    const std::lock_guard hold(windowsLock);
    if (!Live(window) || !window->isDialog) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  SendMessageW(window, WM_DESTROY, 0, 0);
  const std::lock_guard hold(windowsLock);
  // The lock was free during WM_DESTROY, so the window may have gone meanwhile; looking again
  // avoids a second delete.
  if (!Live(window)) return TRUE;
  // The controls' handles must leave the set too, because deleting the dialog deletes its
  // controls.
  for (const auto& control : window->controls) Windows().erase(control.get());
  Windows().erase(window);
  delete window;
  return TRUE;
}

BOOL WINAPI IsWindow(HWND window) {
  const std::lock_guard hold(windowsLock);
  return Live(window);
}

LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Set only for a dialog; if it is still null after the block, the message was BM_CLICK for a
  // control.
  DLGPROC procedure = nullptr;
  {
    const std::lock_guard hold(windowsLock);
    if (!Live(window)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    if (window->isDialog) {
      if (window->procedure == nullptr) return 0;
      procedure = window->procedure;
    } else if (message == BM_GETCHECK) {
      return window->check;
    } else if (message == BM_SETCHECK) {
      window->check = static_cast<UINT>(wParam);
      return 0;
    } else if (message != BM_CLICK) {
      return 0;
    }
  }
  return procedure != nullptr ? procedure(window, message, wParam, lParam) : Click(window);
}

HWND WINAPI GetDlgItem(HWND dialog, int id) {
  const std::lock_guard hold(windowsLock);
  if (!Live(dialog)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // With duplicate ids the first in template order is found. Static text given the id -1 has to be
  // asked for as 0xFFFF.
  for (const auto& control : dialog->controls) {
    if (control->id == id) return control.get();
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

int WINAPI GetDlgCtrlID(HWND control) {
  const std::lock_guard hold(windowsLock);
  return Live(control) ? control->id : 0;
}

HWND WINAPI GetParent(HWND window) {
  const std::lock_guard hold(windowsLock);
  return Live(window) ? window->parent : nullptr;
}

BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND button = GetDlgItem(dialog, id);
  if (button == nullptr) return FALSE;
  // Sets the state without a click, so no WM_COMMAND reaches the dialog.
  SendMessageW(button, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  // A missing button reads as unchecked, with the last error set by GetDlgItem.
  return button != nullptr ? static_cast<UINT>(SendMessageW(button, BM_GETCHECK, 0, 0)) : BST_UNCHECKED;
}

int WINAPI GetWindowTextW(HWND window, LPWSTR text, int capacity) {
  const std::lock_guard hold(windowsLock);
  if (!Live(window) || text == nullptr || capacity <= 0) return 0;
  // The capacity includes the terminator: the six characters of "Cancel" with capacity 4 give
  // "Can" and the result 3.
  const int copied = std::min(static_cast<int>(window->text.size()), capacity - 1);
  std::copy(window->text.begin(), window->text.begin() + copied, text);
  text[copied] = 0;
  return copied;
}

LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index) {
  const std::lock_guard hold(windowsLock);
  if (!Live(window)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (index == GWLP_ID) return window->id;
  // Read here because LongSlot does not know this index, nor GWLP_ID; SetWindowLongPtrW therefore
  // rejects both.
  if (index == DWLP_DLGPROC && window->isDialog) return reinterpret_cast<LONG_PTR>(window->procedure);
  LONG_PTR* slot = LongSlot(window, index);
  if (slot == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return *slot;
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  const std::lock_guard hold(windowsLock);
  if (!Live(window)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  LONG_PTR* slot = LongSlot(window, index);
  if (slot == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The previous value may itself be 0, so clearing the last error lets a caller tell that from a
  // failure.
  SetLastError(ERROR_SUCCESS);
  return std::exchange(*slot, value);
}

BOOL WINAPI ShowWindow(HWND window, int command) {
  const std::lock_guard hold(windowsLock);
  if (!Live(window)) return FALSE;
  // The result is the earlier state, not success; every command but SW_HIDE shows the window.
  const bool wasVisible = window->style & WS_VISIBLE;
  if (command == SW_HIDE) {
    window->style &= ~WS_VISIBLE;
  } else {
    window->style |= WS_VISIBLE;
  }
  return wasVisible;
}

BOOL WINAPI IsWindowVisible(HWND window) {
  const std::lock_guard hold(windowsLock);
  return Live(window) && (window->style & WS_VISIBLE) != 0;
}

BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
  const std::lock_guard hold(windowsLock);
  if (!Live(window)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  window->rect = RECT{x, y, x + width, y + height};
  return TRUE;
}

BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) {
  const std::lock_guard hold(windowsLock);
  if (!Live(window) || rect == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *rect = window->rect;
  return TRUE;
}

// Converts in place with the same base units as ToPixels: {4, 8, 8, 16} becomes {6, 13, 12, 26}. A
// control's handle is refused.
BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) {
  const std::lock_guard hold(windowsLock);
  if (!Live(dialog) || !dialog->isDialog || rect == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *rect = RECT{rect->left * kBaseUnitX / 4, rect->top * kBaseUnitY / 8, rect->right * kBaseUnitX / 4,
               rect->bottom * kBaseUnitY / 8};
  return TRUE;
}
