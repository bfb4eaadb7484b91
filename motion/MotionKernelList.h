// Every version of every matching kernel, with the table and slot it serves, the SIMD
// features it is built for and what it leaves of the MMX state. A processor type's kernel
// set is made from this list alone: every slot starts at its plain version, and each later
// version whose features the type stands for takes the slot over. The list also declares
// the versions and gives each its own early-exit state record.
#pragma once

#include "cpu/CpuFeatures.h"

// What a version does to the MMX state: leaves it alone (it uses no MMX register), clears
// it before it returns, or leaves it set for the caller of Run to clear once.
enum class MmxState { Untouched, Cleared, LeftSet };

// The frame-kernel table, or the field-kernel table of the field-adaptive structure.
enum class KernelTable { Frame, Field };

inline constexpr uint32_t kMotionMmx = SIMD_MMX;
inline constexpr uint32_t kMotionExt3DNow = SIMD_MMX | SIMD_3DNOWEXT;
inline constexpr uint32_t kMotionSse = SIMD_MMX | SIMD_SSE;
inline constexpr uint32_t kMotionSse2 = SIMD_MMX | SIMD_SSE | SIMD_SSE2;

// VERSION(function, table, slot, features, MMX state). The quarter kernels compute the same
// exact sum on every processor, and the sampled field kernels serve only the field-adaptive
// structure, so those slots have their plain versions alone.
//
// MMX: absolute differences from saturating subtractions, summed in 16-bit lanes.
// Extended 3DNow!: the byte-SAD instruction of the extended MMX set, with the SSE versions'
// sampling and checkpoints; they clear with emms in place of the fast femms, which the
// processors they are run and tested on lack.
// SSE: the byte-SAD instruction on each 8-byte half of a row, candidate rows prefetched.
// SSE2: the SSE SadPde32 in 128-bit registers.
#define TARNWICK_MOTION_KERNELS(VERSION)                                  \
  VERSION(SadFullPlain, Frame, 0, 0, Untouched)                           \
  VERSION(SadQuarterPlain, Frame, 1, 0, Untouched)                        \
  VERSION(SadPde256Plain, Frame, 2, 0, Untouched)                         \
  VERSION(SadPde64Plain, Frame, 3, 0, Untouched)                          \
  VERSION(SadPde32Plain, Frame, 4, 0, Untouched)                          \
  VERSION(FieldSadFullPlain, Field, 0, 0, Untouched)                      \
  VERSION(FieldSadQuarterPlain, Field, 1, 0, Untouched)                   \
  VERSION(FieldSadPde128Plain, Field, 2, 0, Untouched)                    \
  VERSION(FieldSadPde32Plain, Field, 3, 0, Untouched)                     \
  VERSION(FieldSadPde16Plain, Field, 4, 0, Untouched)                     \
  VERSION(SadFullMmx, Frame, 0, kMotionMmx, Cleared)                      \
  VERSION(SadPde256Mmx, Frame, 2, kMotionMmx, Cleared)                    \
  VERSION(SadPde64Mmx, Frame, 3, kMotionMmx, Cleared)                     \
  VERSION(SadPde32Mmx, Frame, 4, kMotionMmx, Cleared)                     \
  VERSION(FieldSadFullMmx, Field, 0, kMotionMmx, Cleared)                 \
  VERSION(SadFullExt3DNow, Frame, 0, kMotionExt3DNow, Cleared)            \
  VERSION(SadPde256Ext3DNow, Frame, 2, kMotionExt3DNow, Cleared)          \
  VERSION(SadPde64Ext3DNow, Frame, 3, kMotionExt3DNow, Cleared)           \
  VERSION(SadPde32Ext3DNow, Frame, 4, kMotionExt3DNow, Cleared)           \
  VERSION(FieldSadFullExt3DNow, Field, 0, kMotionExt3DNow, Cleared)       \
  VERSION(SadFullSse, Frame, 0, kMotionSse, LeftSet)                      \
  VERSION(SadPde256Sse, Frame, 2, kMotionSse, LeftSet)                    \
  VERSION(SadPde64Sse, Frame, 3, kMotionSse, LeftSet)                     \
  VERSION(SadPde32Sse, Frame, 4, kMotionSse, LeftSet)                     \
  VERSION(FieldSadFullSse, Field, 0, kMotionSse, LeftSet)                 \
  VERSION(SadPde32Sse2, Frame, 4, kMotionSse2, Untouched)
