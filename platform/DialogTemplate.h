#pragma once
// Writes a dialog template in the platform's DLGTEMPLATE form, the data a dialog resource
// holds, from a description of the dialog and its controls.

#include <string_view>
#include <vector>

#include "platform/Dialog.h"

namespace tarnwick::platform {

class DialogTemplate {
 public:
  // The predefined control classes, by their ordinal in a template.
  enum ControlClass : WORD {
    kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082, kListBox = 0x0083, kComboBox = 0x0085
  };

  // A font is written when style has DS_SETFONT.
  DialogTemplate(DWORD style, short x, short y, short cx, short cy, std::u16string_view caption, WORD pointSize,
                 std::u16string_view typeface);

  // Controls are visible children, as a resource compiler makes them.
  DialogTemplate& AddControl(ControlClass controlClass, std::u16string_view text, WORD id, DWORD style, short x,
                             short y, short cx, short cy);

  LPCDLGTEMPLATEW Data() const { return reinterpret_cast<LPCDLGTEMPLATEW>(words_.data()); }
  DWORD Size() const { return static_cast<DWORD>(words_.size() * sizeof(WORD)); }

 private:
  void Dword(DWORD value);
  void String(std::u16string_view text);

  std::vector<WORD> words_;
};

}  // namespace tarnwick::platform
