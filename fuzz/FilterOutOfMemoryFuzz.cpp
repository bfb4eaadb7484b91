// The filter's creation, connections and receive path (fuzz/MediaSamplesScript.h) with
// allocations failing (fuzz/OutOfMemoryFuzz.cpp).
#include "fuzz/MediaSamplesScript.h"
#include "fuzz/OutOfMemoryScript.h"

void RunOutOfMemoryScript(FuzzInput& in, const ScriptMode& mode) { RunMediaSamplesScript(in, mode); }
