#pragma once
// Everything the system offers that the filter and its hosts are written against.

#include <windows.h>
#include <dshow.h>
#include <dvdmedia.h>
#include <olectl.h>
#include <qedit.h>
