// The engine script (fuzz/EngineScript.h) with allocations failing (fuzz/OutOfMemoryFuzz.cpp).
#include "fuzz/EngineScript.h"
#include "fuzz/OutOfMemoryScript.h"

void RunOutOfMemoryScript(FuzzInput& in, const ScriptMode& mode) { RunEngineScript(in, mode); }
