// "--param NAME=VALUE": sets one consulted field of the parameter block by its name, within
// the values the filter can use.
#pragma once

#include <string>
#include <string_view>

#include "tarnwick/AnalysisParams.h"

// Sets the field; on failure returns why (one line naming the parameter and what it takes)
// and leaves params unchanged, else returns "".
std::string ApplyParam(AnalysisParams& params, std::string_view assignment);

// The parameters with their defaults, what each does and the values it takes, for --help.
std::string ParamHelp();
