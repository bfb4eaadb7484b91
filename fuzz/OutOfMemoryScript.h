// The script an out-of-memory target runs (fuzz/OutOfMemoryFuzz.cpp), defined by the target.
#pragma once

#include "fuzz/FuzzInput.h"
#include "fuzz/ScriptMode.h"

void RunOutOfMemoryScript(FuzzInput& in, const ScriptMode& mode);
