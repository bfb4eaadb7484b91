// The preview copy: an output sample filled from an input sample, the visible picture
// copied row by row (in reverse row order when flipping) and the input's properties
// carried over. Nothing is drawn into the picture.
#pragma once

#include "frame/FrameGeometry.h"
#include "platform/FilterInterfaces.h"

// Always S_OK. When a buffer cannot be had, or either buffer is too small for the
// geometry's rows, no pixel is copied but the properties are still carried over.
HRESULT FillPreviewSample(IMediaSample* input, IMediaSample* output, const FrameGeometry& geometry,
                          bool flip) noexcept;
