#pragma once
// Everything the platform layer offers: the Windows types, codes and calls that the filter
// and its host are written against.

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/MediaTypes.h"
#include "platform/Registry.h"
#include "platform/System.h"
#include "platform/Types.h"
#include "platform/VideoFormats.h"
#include "platform/VirtualMemory.h"
