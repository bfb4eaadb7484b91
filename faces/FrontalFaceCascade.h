// The built-in frontal-face cascade (a 24 x 24 window), read once per process and shared,
// read-only, by every face detector.
#pragma once

#include <string_view>

#include "faces/HaarCascade.h"

// The cascade's stored text.
std::string_view FrontalFaceCascadeText() noexcept;

// The cascade, read by the first call (the others wait for it). The text always reads, so a
// read fails only for want of memory: the call then answers null, and the next one reads
// again.
const HaarCascade* FrontalFaceCascade() noexcept;
