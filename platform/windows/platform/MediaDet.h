#pragma once
// The media detector's interface and class: the system's own.

#include "platform/Com.h"
#include <qedit.h>
