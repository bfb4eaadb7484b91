#pragma once
// Stream position interfaces and time formats: the system's own.

#include "platform/Com.h"
#include <strmif.h>
#include <control.h>
#include <uuids.h>
