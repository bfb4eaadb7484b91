/*
 * Builds kernel tables from the macro list: it starts with the plain entries and overwrites slots
 * rung by rung as far as the mask allows. PixelKernels does this once for the running processor
 * and hands out the same table afterwards.
 */
#include "pixel/PixelKernels.h"

#include "cpu/CpuFeatures.h"

namespace {

#define TARNWICK_PLAIN_ENTRY(slot, declarator) slot##Plain,
#define TARNWICK_NOTHING(...)
constexpr PixelKernelTable kPlainKernels = {TARNWICK_PIXEL_KERNELS(TARNWICK_PLAIN_ENTRY, TARNWICK_NOTHING)};
#undef TARNWICK_PLAIN_ENTRY

constexpr bool IsRung(uint32_t mask) {
  for (uint32_t rung : kPixelFeatureLadder)
    if (mask == rung) return true;
  return false;
}

// A variant with any other mask would never equal a rung in the selection and would silently stay
// uninstalled.
#define TARNWICK_CHECK_RUNG(slot, variant, rung) \
  static_assert(IsRung(rung), #slot #variant " needs a mask that is not a rung of the ladder");
TARNWICK_PIXEL_KERNELS(TARNWICK_NOTHING, TARNWICK_CHECK_RUNG)
#undef TARNWICK_CHECK_RUNG

}  // namespace

PixelKernelTable SelectPixelKernels(uint32_t mask) {
  PixelKernelTable table = kPlainKernels;
  for (uint32_t reached : kPixelFeatureLadder) {
    // A gap ends the climb: mask 17, MMX and SSE2 without SSE, gets the MMX variants only.
    if ((mask & reached) != reached) return table;
#define TARNWICK_INSTALL(slot, variant, rung) \
  if ((rung) == reached) table.slot = slot##variant;
    TARNWICK_PIXEL_KERNELS(TARNWICK_NOTHING, TARNWICK_INSTALL)
#undef TARNWICK_INSTALL
  }
  return table;
}

#undef TARNWICK_NOTHING

const PixelKernelTable& PixelKernels() {
  static const PixelKernelTable table = SelectPixelKernels(CpuFeatures());
  return table;
}
