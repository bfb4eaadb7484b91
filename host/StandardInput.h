// Standard input as FFmpeg's input: a stream read once from the start, without seeking, so
// that any container that can be read that way comes through a pipe.
#pragma once

#include <string>

struct AVIOContext;

// The name that stands for standard input among the inputs.
inline constexpr const char* kStandardInput = "-";

inline bool IsStandardInput(const std::string& path) { return path == kStandardInput; }

// Reads file descriptor 0; null when out of memory. Give it back with CloseStandardInput.
AVIOContext* OpenStandardInput();
void CloseStandardInput(AVIOContext*& input);
