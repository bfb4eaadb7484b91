// The block-matching kernels of the motion estimator and the tables that hold them.
//
// A kernel returns the cost of matching the 16x16 block of the current frame at
// (blockX, blockY) against the candidate block of the reference frame at (candX, candY).
// Versions of one slot differ in which pixels they sample, where they stop early and what
// they return when they stop, so the search result depends on the version installed.
//
// Every version that can stop early keeps its early-exit state in its own KernelState
// record. The records belong to the estimator (two estimators never share one), and each
// version has a fixed record index, so switching the processor type never lets one
// version read what another left behind.
#pragma once

#include <cstdint>

#include "motion/MotionKernelList.h"

// Early-exit state of one kernel version.
struct KernelState {
  // The block of the previous call; a call for another block is a first evaluation.
  int32_t lastBlockX = -1;
  int32_t lastBlockY = -1;
  // Row-stopping full SAD: the lowest complete cost seen for the current block.
  int32_t best = 0x7FFFFFFF;
  // Sampled kernels: the unscaled total of the last completely evaluated candidate.
  uint32_t lastTotal = 0;
  // Sampled kernels: partial sums of the candidate being evaluated and the threshold
  // profile of the last complete one, one entry per checkpoint (at most one per pixel).
  uint32_t partial[256] = {};
  uint32_t threshold[256] = {};
};

// Byte offsets row * stride + column into a 16x16 block, in sampling order.
struct SampleOffsets {
  int32_t order256[256];  // every pixel, in ScanOrder256 order
  int32_t order64[64];    // the even-row, even-column pixels, in ScanOrder64 order
  int32_t field128[128];  // the even-row pixels, in ScanOrder256 order (one field)
};

// What a kernel reads: the two frames, their common row stride, the sample offsets built
// for that stride, and the calling version's own state.
struct KernelContext {
  const uint8_t* current = nullptr;
  const uint8_t* reference = nullptr;
  int32_t stride = 0;
  const SampleOffsets* offsets = nullptr;
  KernelState* state = nullptr;
};

// The declarator of every version's signature.
#define TARNWICK_MOTION_KERNEL(name)                                                       \
  uint32_t name(const KernelContext& context, int32_t blockX, int32_t blockY, int32_t candX, \
                int32_t candY)
using MotionKernelFn = TARNWICK_MOTION_KERNEL((*));

constexpr int32_t kKernelSlots = 5;

// One early-exit state record per version of the list.
#define TARNWICK_COUNT_VERSION(...) +1
constexpr int32_t kKernelStateCount = 0 TARNWICK_MOTION_KERNELS(TARNWICK_COUNT_VERSION);
#undef TARNWICK_COUNT_VERSION

// One installed version: its function and the index of the state record it owns.
struct MotionKernel {
  MotionKernelFn fn;
  int32_t stateIndex;
};

// Frame slots: 0 SadFull, 1 SadQuarter, 2 SadPde256, 3 SadPde64, 4 SadPde32.
// Field slots: 0 FieldSadFull, 1 FieldSadQuarter, 2 FieldSadPde128, 3 FieldSadPde32,
// 4 FieldSadPde16. Field kernels read the rows blockY, blockY + 2, ..., blockY + 14; the
// plain sampled ones visit field128, the first 32 and the first 16 entries of order64.
struct MotionKernelSet {
  MotionKernel frame[kKernelSlots];
  MotionKernel field[kKernelSlots];
  // What Run calls before it returns, for sets with a version that leaves the MMX state
  // set; null when nothing is left to clear.
  void (*clearMmxState)();
};

// The process-wide, read-only kernel set of a processor type 0..5, made for the features
// the type stands for (CpuTypeFeatures); any other value gets the plain set.
const MotionKernelSet& MotionKernelSetFor(int32_t cpuType);

// Position 0..255 of every block pixel [row][column] in the plain 256-sample order, and
// position 0..63 of every even-row, even-column pixel [row / 2][column / 2] in the plain
// 64-sample order.
extern const uint8_t ScanOrder256[16][16];
extern const uint8_t ScanOrder64[8][8];

void BuildSampleOffsets(SampleOffsets& offsets, int32_t stride);

#define TARNWICK_DECLARE_VERSION(function, table, slot, features, mmxState) \
  TARNWICK_MOTION_KERNEL(function);
TARNWICK_MOTION_KERNELS(TARNWICK_DECLARE_VERSION)
#undef TARNWICK_DECLARE_VERSION

// Clears the MMX state (emms).
void ClearMmxState();
