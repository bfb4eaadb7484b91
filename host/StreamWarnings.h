// What lumetra says of an input whose stream was not whole: why no frame came at all, or
// what it warns of after the analysis: damage the decoder skipped, and a stream that ends
// early. Then the results stand; the warnings say what they may lack.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/VideoDecoder.h"

// Why a run that asked for frames got none; ranges: whether it asked for ranges.
std::string NoFrameReason(const VideoDecoder& decoder, bool ranges);

// The lines to show, without the "lumetra: INPUT: " in front. end: where the last frame
// delivered ended; toEnd: whether the analysis was to go on to the end of the stream.
std::vector<std::string> StreamWarnings(const VideoDecoder& decoder, int64_t end, bool toEnd);
