/*
 * Builds the property page's dialog once and lists it, together with the title string, as
 * resources of the given module.
 */
#include "filter/PageResources.h"

#include "filter/PageResourceIds.h"
#include "platform/DialogTemplate.h"
#include "platform/Resources.h"

namespace {

using tarnwick::platform::DialogTemplate;

constexpr WORD kStaticId = 0xFFFF;  // -1: a control that is never addressed
constexpr char16_t kTitle[] = u"Tarnwick";

// The same dialog as in Tarnwick.rc, in dialog units.
const DialogTemplate& PageDialog() {
  // Built on the first call and kept for the life of the process, since the resource entries point
  // into its data.
  static const DialogTemplate dialog = [] {
    DialogTemplate d(WS_CHILD | DS_SETFONT, 0, 0, 164, 159, u"", 8, u"MS Sans Serif");
    d.AddControl(DialogTemplate::kStatic, u"Parameters of Tarnwick:", kStaticId, SS_LEFT | WS_GROUP, 7, 7, 125, 10)
        .AddControl(DialogTemplate::kButton, u"Preview", IDC_PREVIEW, BS_AUTOCHECKBOX | WS_TABSTOP, 7, 19, 65, 15);
    return d;
  }();
  return dialog;
}

}  // namespace

bool RegisterPageResources(HMODULE module) noexcept {
  try {
    const DialogTemplate& dialog = PageDialog();
    // The title's size leaves out its terminator: eight characters and a terminator are 18 bytes,
    // so 16 are listed.
    const tarnwick::platform::ResourceEntry entries[] = {
        {RT_DIALOG, MAKEINTRESOURCEW(IDD_ANALYSIS_PAGE), dialog.Data(), dialog.Size()},
        {RT_STRING, MAKEINTRESOURCEW(IDS_PAGE_TITLE), kTitle, sizeof kTitle - sizeof kTitle[0]},
    };
    return tarnwick::platform::RegisterResources(module, entries, 2) != FALSE;
  } catch (...) {
    // Swallowed here because an exception leaving a noexcept function would end the process.
    return false;  // the description could not be built
  }
}
