// "--param NAME=VALUE": sets one consulted field of the parameter block by its name.
#pragma once

#include <string>
#include <string_view>

#include "tarnwick/AnalysisParams.h"

// The names --param accepts, in the order the block holds them.
inline constexpr std::string_view kParamNames[] = {"flashRatio", "minShotLength", "faceInterval",
                                                   "faceHold"};

// Sets the field; on failure returns why and leaves params unchanged, else returns "".
std::string ApplyParam(AnalysisParams& params, std::string_view assignment);
