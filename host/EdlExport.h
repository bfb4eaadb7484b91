// The shots as a CMX 3600 edit decision list: a title, non-drop-frame timecodes, and one
// cut event per shot from the input (reel AX, video), its source in and out at the clip's
// rate, and its record in and out on a timeline of the shots laid end to end from
// 00:00:00:00. Out points are exclusive, as in every edit decision list.
#pragma once

#include <string>

#include "host/AnalysisOutcome.h"

std::string WriteEdl(const AnalysisOutcome& outcome);
