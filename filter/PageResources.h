// The property page's resources: dialog 101 (a line of text and the Preview check box)
// and string 1, the page title. A Windows build compiles them from Tarnwick.rc; here the
// same dialog is described as data and listed with the module's resources at load.
#pragma once

#include "platform/Types.h"

// Makes the page's dialog and title findable in module; false when they could not be listed.
bool RegisterPageResources(HMODULE module) noexcept;
