// One self-contained HTML page for one input: source summary, the timeline, the top
// highlights and a table of shots with a picture of each shot's best frame. Nothing in
// the page refers to the network or to another file.
#pragma once

#include <string>
#include <string_view>

#include "host/AnalysisOutcome.h"

std::string WriteHtmlReport(const AnalysisOutcome& outcome);

// Text safe inside HTML elements and attribute values.
std::string EscapeHtml(std::string_view text);
