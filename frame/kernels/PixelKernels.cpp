#include "frame/kernels/PixelKernels.h"

// Constant-initialised, so the table holds the plain kernels before any code of the
// module runs.
PixelKernelTable PixelKernels = {CopyBytesPlain,    SumAbsDiffPlain,  DecimateRgb32Plain,
                                 DecimateYuy2Plain, DecimateGreyPlain, Rgb32ToGreyPlain,
                                 Yuy2ToGreyPlain};
