// The filter's receive path on arbitrary media types and samples: a type of any major
// type, subtype and format block (of any length, in memory of exactly that length) offered
// at connection, then samples of any size, length, content and announced type through the
// input pin, with the preview on or off, reconnections, restarts, flushes and segments in
// between. Nothing may be read or written outside a buffer, and the results must stay
// whole. An input makes at most 32 samples of about 1 MB in all; pictures are small unless
// the input asks for a large one.
//
// Input: a media type, then operations, each an opcode byte and its operands.
#pragma once

#include "fuzz/FuzzInput.h"
#include "fuzz/ScriptMode.h"

void RunMediaSamplesScript(FuzzInput& in, const ScriptMode& mode);
