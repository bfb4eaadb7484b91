#pragma once
// The component object model: the system's own.

#include "platform/Types.h"
#include <objbase.h>
#include "platform/ErrorCodes.h"
