// What the selection installs in a slot as the feature mask climbs the ladder, for the
// programs that check and time every variant that can run.
#pragma once

#include <cstdint>
#include <vector>

#include "pixel/PixelKernels.h"

template <class Fn>
struct InstalledKernel {
  Fn fn;
  uint32_t mask;  // the lowest mask of the ladder whose table holds it; 0 for the plain one
};

// The plain variant, then every variant that the table of a rung installs anew, up to the
// rungs within limit.
template <class Fn>
std::vector<InstalledKernel<Fn>> InstalledKernels(Fn PixelKernelTable::*slot, uint32_t limit = ~0u) {
  std::vector<InstalledKernel<Fn>> installed = {{SelectPixelKernels(0).*slot, 0}};
  for (uint32_t rung : kPixelFeatureLadder) {
    if ((limit & rung) != rung) break;
    const Fn fn = SelectPixelKernels(rung).*slot;
    if (fn != installed.back().fn) installed.push_back({fn, rung});
  }
  return installed;
}
