#pragma once
// GUIDs as the 38 characters of their registry form, in braces, hexadecimal in capitals.

#include <string>
#include <string_view>

#include "platform/Types.h"

namespace tarnwick::platform {

std::string GuidText(REFGUID guid);

// Accepts the braced form in either letter case; false for anything else.
bool ParseGuid(std::u16string_view text, GUID& guid);

}  // namespace tarnwick::platform
