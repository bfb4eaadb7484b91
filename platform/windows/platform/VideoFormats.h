#pragma once
// Bitmap and video format blocks: the system's own.

#include <windows.h>
#include <strmif.h>
#include <amvideo.h>
#include <dvdmedia.h>
