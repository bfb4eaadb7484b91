#pragma once
// The media type that pins agree on, and the buffer properties that allocators negotiate.

#include <cstddef>

#include "platform/Types.h"

struct IUnknown;

struct AM_MEDIA_TYPE {
  GUID majortype;
  GUID subtype;
  BOOL bFixedSizeSamples;
  BOOL bTemporalCompression;
  ULONG lSampleSize;
  GUID formattype;
  IUnknown* pUnk;  // unused; kept for layout
  ULONG cbFormat;
  BYTE* pbFormat;  // format block of cbFormat bytes, allocated with CoTaskMemAlloc
};

struct ALLOCATOR_PROPERTIES {
  LONG cBuffers;
  LONG cbBuffer;
  LONG cbAlign;
  LONG cbPrefix;
};

static_assert(offsetof(AM_MEDIA_TYPE, formattype) == 44);
static_assert(offsetof(AM_MEDIA_TYPE, pUnk) == (sizeof(void*) == 4 ? 60 : 64));
static_assert(sizeof(ALLOCATOR_PROPERTIES) == 16);
