#pragma once
// The late-bound dispatch interface: the system's own.

#include "platform/Com.h"
#include <oaidl.h>
