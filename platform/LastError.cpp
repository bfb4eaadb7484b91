/*
 * Keeps one Win32 error code per thread and translates C library errno values into such codes. The
 * translation only returns its result; a caller that wants it as the last error must pass it to
 * SetLastError.
 */
#include "platform/LastError.h"

#include <cerrno>

#include "platform/ErrorCodes.h"

namespace {
// Being thread-local, it needs no lock, and each thread starts at ERROR_SUCCESS.
thread_local DWORD lastError = ERROR_SUCCESS;
}

DWORD WINAPI GetLastError() { return lastError; }

void WINAPI SetLastError(DWORD error) { lastError = error; }

namespace tarnwick::platform {

// Expects errno's positive values; several of them may share one Win32 code.
DWORD Win32ErrorFromErrno(int error) {
  switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC: return ERROR_DISK_FULL;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EBUSY: return ERROR_BUSY;
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ENOSYS: return ERROR_CALL_NOT_IMPLEMENTED;
    case ENOTSUP: return ERROR_NOT_SUPPORTED;
    case EINVAL:
    case ESRCH:
    case ERANGE: return ERROR_INVALID_PARAMETER;
    // Unlisted values still become an error, never success.
    default: return ERROR_IO_DEVICE;
  }
}

}  // namespace tarnwick::platform
