// The built-in frontal-face cascade (a 24 x 24 window), read once per process and shared,
// read-only, by every face detector.
#pragma once

#include <string_view>

#include "faces/HaarCascade.h"

// The cascade's stored text.
std::string_view FrontalFaceCascadeText() noexcept;

// The cascade, read by the first call (the others wait for it); null if its text cannot be
// read.
const HaarCascade* FrontalFaceCascade() noexcept;
