#pragma once
// Filter setup and the filter mapper: the system's own.

#include "platform/Com.h"
#include <strmif.h>
#include <uuids.h>
