// The table of pixel kernels. Every slot has a plain variant that defines what it computes;
// processor-specific variants are chosen from a feature mask, and callers always go
// through a table. The SIMD variants work on whole steps and finish the rest pixel by
// pixel; their loads and stores are unaligned, and those that use the MMX registers clear
// the MMX state before they return.
#pragma once

#include <cstdint>
#include <type_traits>

#include "pixel/PixelKernelList.h"

#define TARNWICK_NOTHING(...)

struct PixelKernelTable {
#define TARNWICK_SLOT_FIELD(slot, declarator) declarator(*slot);
  TARNWICK_PIXEL_KERNELS(TARNWICK_SLOT_FIELD, TARNWICK_NOTHING)
#undef TARNWICK_SLOT_FIELD

  friend bool operator==(const PixelKernelTable&, const PixelKernelTable&) = default;
};

// Every variant: CopyBytesPlain, CopyBytesStreaming, SumAbsDiffPlain, ...
#define TARNWICK_DECLARE_PLAIN(slot, declarator) declarator(slot##Plain);
#define TARNWICK_DECLARE_VARIANT(slot, variant, rung) \
  std::remove_pointer_t<decltype(PixelKernelTable::slot)> slot##variant;
TARNWICK_PIXEL_KERNELS(TARNWICK_DECLARE_PLAIN, TARNWICK_DECLARE_VARIANT)
#undef TARNWICK_DECLARE_PLAIN
#undef TARNWICK_DECLARE_VARIANT

// The table for any feature mask: the plain variants, then each rung of kPixelFeatureLadder
// in turn for as long as the mask holds all of it.
PixelKernelTable SelectPixelKernels(uint32_t mask);

// The process's table, selected for CpuFeatures() by the first call and never changed.
// Safe to call from any thread.
const PixelKernelTable& PixelKernels();

struct PixelKernelName {
  const char* slot;
  const char* variant;
};

// The slot and variant of a kernel of the list; empty names for any other function.
template <class Fn>
PixelKernelName NameOfPixelKernel(Fn fn) {
#define TARNWICK_NAME_PLAIN(slot, declarator) \
  if constexpr (std::is_same_v<Fn, decltype(PixelKernelTable::slot)>) \
    if (fn == &slot##Plain) return {#slot, "Plain"};
#define TARNWICK_NAME_VARIANT(slot, variant, rung) \
  if constexpr (std::is_same_v<Fn, decltype(PixelKernelTable::slot)>)      \
    if (fn == &slot##variant) return {#slot, #variant};
  TARNWICK_PIXEL_KERNELS(TARNWICK_NAME_PLAIN, TARNWICK_NAME_VARIANT)
#undef TARNWICK_NAME_PLAIN
#undef TARNWICK_NAME_VARIANT
  return {"", ""};
}

#undef TARNWICK_NOTHING
