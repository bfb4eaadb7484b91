// The packed pictures lumetra's sources offer the filter (YUY2, or RGB32 with its first or
// its last row on top, rows following each other with no gap): their media type, of which
// a source pin offers exactly one and accepts nothing else, and the samples that carry
// them.
#pragma once

#include <cstdint>

#include "filter/base/MediaType.h"
#include "host/PictureFormat.h"
#include "platform/FilterInterfaces.h"

struct PictureType {
  PictureFormat format;
  int32_t width;
  int32_t height;
  double frameRate;  // frames per second, 0 when unknown
};

// The pin's type at position (only 0 has one), for IPin::EnumMediaTypes.
HRESULT OfferPictureType(const PictureType& type, int position, CMediaType* offered);

// S_OK for exactly the type offered, VFW_E_TYPE_NOT_ACCEPTED for any other.
HRESULT CheckPictureType(const PictureType& type, const CMediaType* asked);

// Asks the allocator for at least count buffers of at least bytes each, given what the
// input pin asked for in properties. E_FAIL when its buffers are smaller, or it gives none.
HRESULT AgreeBuffers(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties, LONG count,
                     LONG bytes);
