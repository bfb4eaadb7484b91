#pragma once
// The media detector built into this layer (CLSID_MediaDet), over FFmpeg's libavformat.
// put_Filename reads the file's audio and video streams, in the file's order; the streams'
// type and length are then known. Only the calls that query streams are offered: the filter
// and bitmap methods answer E_NOTIMPL. Calls that need a file before one was opened, or a
// stream that does not exist, answer E_INVALIDARG. A file that does not exist fails with the
// Win32 error as an HRESULT; a file that is not media with VFW_E_UNKNOWN_FILE_TYPE.

#include "platform/Com.h"

namespace tarnwick::platform {

HRESULT CreateMediaDetector(IUnknown* outer, REFIID riid, void** object);

}  // namespace tarnwick::platform
