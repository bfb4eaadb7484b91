// The analysis engine driven by arbitrary input: a working size and pixel format, then any
// sequence of what the frame intake and the host do to it (segments, frames of any content,
// parameter blocks, finishing, exporting, resetting). Whenever a segment is finished its
// shots must cover its frames in order, every count must match its list, and every export
// sends each segment whole.
//
// An input analyses at most 32 frames and about a quarter of a million pixels; sizes are
// small unless the input asks for a large one.
//
// Input: format selector, width and height (int16 each: -640..640 as they are, anything
// else folded into -64..64), row order; then operations, each an opcode byte and its
// operands.
#pragma once

#include "fuzz/FuzzInput.h"
#include "fuzz/ScriptMode.h"

void RunEngineScript(FuzzInput& in, const ScriptMode& mode);
