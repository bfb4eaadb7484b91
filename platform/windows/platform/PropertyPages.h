#pragma once
// Property pages and their site: the system's own.

#include "platform/Com.h"
#include <olectl.h>
