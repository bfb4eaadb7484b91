// The built-in frontal-face cascade (a 24 x 24 window), read once per process and shared,
// read-only, by every face detector. Reading its text takes tens of milliseconds, so it is
// read on a thread of its own from the first detector's construction on, while the caller
// goes on setting up; the first search waits for it.
#pragma once

#include <string_view>

#include "faces/HaarCascade.h"

// The cascade's stored text.
std::string_view FrontalFaceCascadeText() noexcept;

// Starts reading the cascade on a thread of its own, unless it is read or being read. When
// no thread can be started, the first FrontalFaceCascade call reads it instead.
void StartReadingFrontalFaceCascade() noexcept;

// The cascade, waiting until it is read; null if its text cannot be read.
const HaarCascade* FrontalFaceCascade() noexcept;
