// Every version of every matching kernel, with the table and slot it serves, the SIMD
// features it is built for and what it leaves of the MMX state. A processor type's kernel
// set is made from this list alone: every slot starts at its plain version, and each later
// version whose features the type stands for takes the slot over. The list also declares
// the versions and gives each its own early-exit state record.
#pragma once

#include "cpu/CpuFeatures.h"

// What a version does to the MMX state: leaves it alone (it uses no MMX register), clears
// it before it returns, or leaves it set for the caller of Run to clear once.
enum class MmxState { kUntouched, kCleared, kLeftSet };

// The frame-kernel table, or the field-kernel table of the field-adaptive structure.
enum class KernelTable { kFrame, kField };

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
  VERSION(SadFullPlain, kFrame, 0, 0, kUntouched)                         \
  VERSION(SadQuarterPlain, kFrame, 1, 0, kUntouched)                      \
  VERSION(SadPde256Plain, kFrame, 2, 0, kUntouched)                       \
  VERSION(SadPde64Plain, kFrame, 3, 0, kUntouched)                        \
  VERSION(SadPde32Plain, kFrame, 4, 0, kUntouched)                        \
  VERSION(FieldSadFullPlain, kField, 0, 0, kUntouched)                    \
  VERSION(FieldSadQuarterPlain, kField, 1, 0, kUntouched)                 \
  VERSION(FieldSadPde128Plain, kField, 2, 0, kUntouched)                  \
  VERSION(FieldSadPde32Plain, kField, 3, 0, kUntouched)                   \
  VERSION(FieldSadPde16Plain, kField, 4, 0, kUntouched)                   \
  VERSION(SadFullMmx, kFrame, 0, kMotionMmx, kCleared)                    \
  VERSION(SadPde256Mmx, kFrame, 2, kMotionMmx, kCleared)                  \
  VERSION(SadPde64Mmx, kFrame, 3, kMotionMmx, kCleared)                   \
  VERSION(SadPde32Mmx, kFrame, 4, kMotionMmx, kCleared)                   \
  VERSION(FieldSadFullMmx, kField, 0, kMotionMmx, kCleared)               \
  VERSION(SadFullExt3DNow, kFrame, 0, kMotionExt3DNow, kCleared)          \
  VERSION(SadPde256Ext3DNow, kFrame, 2, kMotionExt3DNow, kCleared)        \
  VERSION(SadPde64Ext3DNow, kFrame, 3, kMotionExt3DNow, kCleared)         \
  VERSION(SadPde32Ext3DNow, kFrame, 4, kMotionExt3DNow, kCleared)         \
  VERSION(FieldSadFullExt3DNow, kField, 0, kMotionExt3DNow, kCleared)     \
  VERSION(SadFullSse, kFrame, 0, kMotionSse, kLeftSet)                    \
  VERSION(SadPde256Sse, kFrame, 2, kMotionSse, kLeftSet)                  \
  VERSION(SadPde64Sse, kFrame, 3, kMotionSse, kLeftSet)                   \
  VERSION(SadPde32Sse, kFrame, 4, kMotionSse, kLeftSet)                   \
  VERSION(FieldSadFullSse, kField, 0, kMotionSse, kLeftSet)               \
  VERSION(SadPde32Sse2, kFrame, 4, kMotionSse2, kUntouched)
