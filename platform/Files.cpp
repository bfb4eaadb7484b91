/*
 * Implements Win32 file handles on top of Linux descriptors. CreateFileA opens the descriptor
 * first, then compares the file's device and inode with the open handles recorded in one
 * process-wide set, and only then truncates and records the new handle. A handle is the address of
 * an OpenFile, and CloseHandle accepts it only while it is in that set. Failures inside
 * CreateFileA leave through Fail, which sets the last error.
 */
#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>
#include <mutex>
#include <set>
#include <string>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"

namespace {

struct OpenFile {
  int fd;
  // Device and inode together identify the file, so two different paths or hard links to it still
  // meet in the share check.
  dev_t device;
  ino_t inode;
  bool reads;
  bool writes;
  DWORD shareMode;
};

// Guards the set. CreateFileA holds it from the share check to the insertion, or two conflicting
// opens could both pass.
std::mutex filesLock;
// Built on first use, so an open during static initialization of another source file finds a
// constructed set.
std::set<OpenFile*>& OpenFiles() {
  static std::set<OpenFile*> files;
  return files;
}

// Checks both directions, since either handle may forbid the other. If a writes and shares
// everything while b reads with FILE_SHARE_READ only, b's missing FILE_SHARE_WRITE makes them
// conflict. FILE_SHARE_DELETE plays no part.
bool Conflicts(const OpenFile& a, const OpenFile& b) {
  return (a.reads && !(b.shareMode & FILE_SHARE_READ)) || (a.writes && !(b.shareMode & FILE_SHARE_WRITE)) ||
         (b.reads && !(a.shareMode & FILE_SHARE_READ)) || (b.writes && !(a.shareMode & FILE_SHARE_WRITE));
}

// ENOENT is a missing file, or a missing directory above it.
DWORD MissingError(const std::string& name) {
  const size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ERROR_FILE_NOT_FOUND;
  // For "/a" the part before the slash is empty and stat would fail on it, so the root is named
  // explicitly; "movies/a" checks "movies".
  const std::string directory = slash == 0 ? "/" : name.substr(0, slash);
  struct stat info {};
  return stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? ERROR_FILE_NOT_FOUND
                                                                      : ERROR_PATH_NOT_FOUND;
}

HANDLE Fail(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

// Opens, creating the file when the disposition allows; existed tells whether it was there.
int OpenByDisposition(const std::string& name, int flags, DWORD creation, bool& existed) {
  existed = true;
  if (creation == OPEN_EXISTING || creation == TRUNCATE_EXISTING) return open(name.c_str(), flags);
  // Tell creating from opening without a window in which another process could act.
  for (int attempt = 0; attempt < 8; ++attempt) {
    // O_EXCL makes the existence test and the creation one step. Mode 0666 is reduced by the
    // process's umask.
    const int created = open(name.c_str(), flags | O_CREAT | O_EXCL, 0666);
    if (created >= 0 || errno != EEXIST) {
      existed = false;
      return created;
    }
    // errno is still EEXIST here, and the caller turns it into the reported error.
    if (creation == CREATE_NEW) return -1;
    // The file may vanish between the two opens, which gives ENOENT and another try. A dangling
    // symbolic link gives EEXIST and then ENOENT every time, so the tries are limited.
    const int opened = open(name.c_str(), flags);
    if (opened >= 0 || errno != ENOENT) return opened;
  }
  return -1;
}

}  // namespace

HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                          DWORD creation, DWORD flagsAndAttributes, HANDLE templateFile) {
  if (name == nullptr || creation < CREATE_NEW || creation > TRUNCATE_EXISTING) return Fail(ERROR_INVALID_PARAMETER);
  if (*name == '\0') return Fail(ERROR_PATH_NOT_FOUND);
  const bool reads = access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA);
  const bool writes = access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA);
  if (creation == TRUNCATE_EXISTING && !writes) return Fail(ERROR_INVALID_PARAMETER);
  try {
    const std::string path(name);
    const int flags = (reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY) | O_CLOEXEC;
    bool existed = false;
    const int fd = OpenByDisposition(path, flags, creation, existed);
    if (fd < 0) {
      const int error = errno;
      return Fail(error == ENOENT ? MissingError(path) : tarnwick::platform::Win32ErrorFromErrno(error));
    }
    struct stat info {};
    // Linux lets a directory be opened for reading, so it has to be refused here. Asking the
    // descriptor rather than the path describes the file actually opened.
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
      close(fd);
      return Fail(ERROR_ACCESS_DENIED);
    }
    // A failed allocation gives null instead of throwing, because the outer catch does not close
    // fd.
    std::unique_ptr<OpenFile> file(new (std::nothrow)
                                       OpenFile{fd, info.st_dev, info.st_ino, reads, writes, shareMode});
    const std::lock_guard hold(filesLock);
    DWORD error = file == nullptr ? ERROR_NOT_ENOUGH_MEMORY : ERROR_SUCCESS;
    for (const OpenFile* other : OpenFiles()) {
      // The error test comes first: it keeps a null file from being dereferenced and stops
      // comparing after the first conflict.
      if (error == ERROR_SUCCESS && other->device == info.st_dev && other->inode == info.st_ino &&
          Conflicts(*other, *file)) {
        error = ERROR_SHARING_VIOLATION;
      }
    }
    // Truncate only once the share check has let the open through.
    if (error == ERROR_SUCCESS && existed && (creation == CREATE_ALWAYS || creation == TRUNCATE_EXISTING) &&
        ftruncate(fd, 0) != 0) {
      error = tarnwick::platform::Win32ErrorFromErrno(errno);
    }
    if (error == ERROR_SUCCESS) {
      try {
        // Insertion can throw; catching it here lets the common exit below close fd.
        OpenFiles().insert(file.get());
      } catch (...) {
        error = ERROR_NOT_ENOUGH_MEMORY;
      }
    }
    if (error != ERROR_SUCCESS) {
      close(fd);
      return Fail(error);
    }
    SetLastError(existed && (creation == CREATE_ALWAYS || creation == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                   : ERROR_SUCCESS);
    // Ownership passes to the handle, and CloseHandle deletes the object.
    return file.release();
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

BOOL WINAPI CloseHandle(HANDLE handle) {
  auto* file = static_cast<OpenFile*>(handle);
  {
    const std::lock_guard hold(filesLock);
    // The pointer is only looked up, not followed, until it is known to be in the set. Erasing
    // under the lock lets just one of two simultaneous closes go on to free it.
    if (OpenFiles().erase(file) == 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  close(file->fd);
  delete file;
  return TRUE;
}
