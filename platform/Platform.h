#pragma once
// Everything the platform layer offers: the Windows types, codes and calls that the filter
// and its host are written against.

#include "platform/Automation.h"
#include "platform/Com.h"
#include "platform/ErrorCodes.h"
#include "platform/FilterInterfaces.h"
#include "platform/FilterMapper.h"
#include "platform/LastError.h"
#include "platform/MediaDet.h"
#include "platform/MediaGuids.h"
#include "platform/MediaTypes.h"
#include "platform/PropertyPages.h"
#include "platform/Registry.h"
#include "platform/Seeking.h"
#include "platform/System.h"
#include "platform/Types.h"
#include "platform/VideoFormats.h"
#include "platform/VirtualMemory.h"
