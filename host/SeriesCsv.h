// The per-frame series as the host's sink received them: one row per frame time with the
// segment's index, the time in 100-ns units, one column per series code in the order the
// codes arrived, and the value of a shot mark made at that time.
#pragma once

#include <string>

#include "host/SeriesCapture.h"

std::string WriteSeriesCsv(const CSeriesCapture& capture);
