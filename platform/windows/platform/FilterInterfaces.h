#pragma once
// The filter-graph interfaces and the events filters report: the system's own.

#include "platform/Com.h"
#include <strmif.h>
#include <evcode.h>
