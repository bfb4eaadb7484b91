// The two picture measures every analysed frame gets.
#pragma once

#include <cstdint>

#include "tarnwick/ResultModel.h"

// Fills meanLuma and histogramConcentration of the record from a grey frame of
// width x height bytes, rows packed.
void MeasureFrame(FrameRecord& record, const uint8_t* grey, int32_t width, int32_t height) noexcept;
