// The processor-specific kernel versions. Each computes what its row of the kernel
// tables promises (sampling, checkpoints, stop values), which is not always the plain
// version's result; see MotionKernels.h. Slots without a version of their own here use
// the plain one on every processor type.
#pragma once

#include "motion/MotionKernels.h"

#define TARNWICK_MOTION_KERNEL(name)                                                  \
  uint32_t name(const KernelContext& context, int32_t blockX, int32_t blockY, int32_t candX, \
                int32_t candY)

// MMX: absolute differences from saturating subtractions, 16-bit sums; end with emms.
TARNWICK_MOTION_KERNEL(SadFullMmx);
TARNWICK_MOTION_KERNEL(SadPde256Mmx);
TARNWICK_MOTION_KERNEL(SadPde64Mmx);
TARNWICK_MOTION_KERNEL(SadPde32Mmx);
TARNWICK_MOTION_KERNEL(FieldSadFullMmx);

// SSE: the byte-SAD instruction on 8-byte halves; the MMX state is left set.
TARNWICK_MOTION_KERNEL(SadFullSse);
TARNWICK_MOTION_KERNEL(SadPde256Sse);
TARNWICK_MOTION_KERNEL(SadPde64Sse);
TARNWICK_MOTION_KERNEL(SadPde32Sse);
TARNWICK_MOTION_KERNEL(FieldSadFullSse);

// Extended 3DNow!: the SSE versions' results, ending with the fast state clear.
TARNWICK_MOTION_KERNEL(SadFullExt3DNow);
TARNWICK_MOTION_KERNEL(SadPde256Ext3DNow);
TARNWICK_MOTION_KERNEL(SadPde64Ext3DNow);
TARNWICK_MOTION_KERNEL(SadPde32Ext3DNow);
TARNWICK_MOTION_KERNEL(FieldSadFullExt3DNow);

// SSE2: the SSE SadPde32 computed in 128-bit registers.
TARNWICK_MOTION_KERNEL(SadPde32Sse2);

#undef TARNWICK_MOTION_KERNEL
