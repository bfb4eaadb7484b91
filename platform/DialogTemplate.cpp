/*
 * Builds the template as one growing array of 16-bit words. The constructor writes the header,
 * then each AddControl call appends one item and raises the count kept in that header, so the
 * array is complete after any call. Both rely on Dword and String to split and terminate values.
 */
#include "platform/DialogTemplate.h"

namespace tarnwick::platform {

DialogTemplate::DialogTemplate(DWORD style, short x, short y, short cx, short cy, std::u16string_view caption,
                               WORD pointSize, std::u16string_view typeface) {
  Dword(style);
  Dword(0);  // extended style
  words_.push_back(0);  // control count, kept up to date by AddControl
  for (const short value : {x, y, cx, cy}) words_.push_back(static_cast<WORD>(value));
  words_.push_back(0);  // no menu
  words_.push_back(0);  // the predefined dialog class
  String(caption);
  if (style & DS_SETFONT) {
    words_.push_back(pointSize);
    String(typeface);
  }
}

DialogTemplate& DialogTemplate::AddControl(ControlClass controlClass, std::u16string_view text, WORD id,
                                           DWORD style, short x, short y, short cx, short cy) {
  if (words_.size() % 2 != 0) words_.push_back(0);  // each control starts on a DWORD boundary
  Dword(style | WS_CHILD | WS_VISIBLE);
  Dword(0);
  for (const short value : {x, y, cx, cy}) words_.push_back(static_cast<WORD>(value));
  words_.push_back(id);
  // Marks the next word as a class ordinal; without it the ordinal would be read as the text of a
  // class name.
  words_.push_back(0xFFFF);
  words_.push_back(controlClass);
  String(text);
  words_.push_back(0);  // no creation data
  // Words 0 to 3 hold the two style DWORDs, which puts the count at index 4.
  ++words_[4];
  return *this;
}

void DialogTemplate::Dword(DWORD value) {
  words_.push_back(static_cast<WORD>(value & 0xFFFF));
  words_.push_back(static_cast<WORD>(value >> 16));
}

void DialogTemplate::String(std::u16string_view text) {
  words_.insert(words_.end(), text.begin(), text.end());
  words_.push_back(0);
}

}  // namespace tarnwick::platform
