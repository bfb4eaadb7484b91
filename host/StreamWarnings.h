// What lumetra warns of after analysing an input whose stream was not whole: damage the
// decoder skipped, and a stream that ends early. The results stand; the warnings say what
// they may lack.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/VideoDecoder.h"

// The lines to show, without the "lumetra: INPUT: " in front. end: where the last frame
// delivered ended; toEnd: whether the analysis was to go on to the end of the stream.
std::vector<std::string> StreamWarnings(const VideoDecoder& decoder, int64_t end, bool toEnd);
