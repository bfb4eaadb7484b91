#include "platform/RegistryFile.h"

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"

namespace tarnwick::platform {

namespace {

thread_local std::string problem;

// Records what went wrong with file and returns the matching Win32 error.
DWORD Fail(const std::string& file, const char* what, int error) {
  problem = file + ": " + what + ": " + std::strerror(error);
  return Win32ErrorFromErrno(error);
}

std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) return found->pw_dir;
  return ".";
}

std::string DefaultPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string base = config != nullptr && *config != '\0' ? config : HomeDirectory() + "/.config";
  return base + "/tarnwick/registry.txt";
}

bool UsesDefaultPath() {
  const char* path = std::getenv("TARNWICK_REGISTRY");
  return path == nullptr || *path == '\0';
}

// 0, or the errno value of the first call that failed.
int WriteAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t count = write(fd, text.data() + done, text.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return count < 0 ? errno : EIO;
    done += static_cast<size_t>(count);
  }
  return fsync(fd) == 0 ? 0 : errno;
}

// Gives a new file the owner, group and permissions of the one it replaces; false when the
// caller may not give it that owner or group.
bool TakeOwnerAndMode(int fd, const struct stat& old) {
  struct stat created {};
  if (fstat(fd, &created) != 0) return false;
  if ((created.st_uid != old.st_uid || created.st_gid != old.st_gid) && fchown(fd, old.st_uid, old.st_gid) != 0)
    return false;
  // After the owner: a change of owner clears the set-user and set-group bits.
  return fchmod(fd, old.st_mode & 07777) == 0;
}

// Rewrites the file itself: its inode, and so its owner and permissions, stay. Readers are
// kept out by the lock.
DWORD WriteInPlace(const std::string& target, const std::string& text) {
  const int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return Fail(target, "cannot write", errno);
  int error = ftruncate(fd, static_cast<off_t>(text.size())) == 0 ? WriteAll(fd, text) : errno;
  if (close(fd) != 0 && error == 0) error = errno;
  return error == 0 ? ERROR_SUCCESS : Fail(target, "cannot write", error);
}

}  // namespace

std::string RegistryFilePath() { return UsesDefaultPath() ? DefaultPath() : std::getenv("TARNWICK_REGISTRY"); }

void MakeDefaultRegistryFolders() {
  if (!UsesDefaultPath()) return;
  const std::string path = DefaultPath();
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0700);
  }
}

std::string RegistryFileProblem() { return problem; }

DWORD ResolveRegistryFile(const std::string& path, std::string& target) {
  target = path;
  for (int links = 0; links <= 40; ++links) {
    char link[PATH_MAX];
    const ssize_t length = readlink(target.c_str(), link, sizeof link);
    if (length < 0) return errno == EINVAL || errno == ENOENT ? ERROR_SUCCESS : Fail(target, "cannot read", errno);
    if (static_cast<size_t>(length) == sizeof link) return Fail(target, "cannot read", ENAMETOOLONG);
    const std::string next(link, static_cast<size_t>(length));
    const size_t slash = target.rfind('/');
    target = next.front() == '/' || slash == std::string::npos ? next : target.substr(0, slash + 1) + next;
  }
  return Fail(path, "cannot read", ELOOP);
}

RegistryFileLock::~RegistryFileLock() {
  if (fd_ >= 0) close(fd_);
}

DWORD RegistryFileLock::Lock(const std::string& target, Mode mode) {
  const std::string path = target + ".lock";
  // Whoever may read the registry may lock it, and no one else: the lock file takes the
  // registry's permissions when made, and again whenever its owner locks it.
  struct stat registry {};
  const bool exists = stat(target.c_str(), &registry) == 0;
  const mode_t permissions = exists ? registry.st_mode & 0666 : 0600;
  fd_ = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, permissions);
  if (fd_ < 0) return Fail(path, "cannot lock", errno);
  struct stat lock {};
  if (exists && fstat(fd_, &lock) == 0 && lock.st_uid == geteuid() && (lock.st_mode & 07777) != permissions)
    fchmod(fd_, permissions);
  while (flock(fd_, mode == Mode::kShared ? LOCK_SH : LOCK_EX) != 0) {
    if (errno != EINTR) return Fail(path, "cannot lock", errno);
  }
  return ERROR_SUCCESS;
}

DWORD ReadRegistryFile(const std::string& path, RegistryStore& store) {
  problem.clear();
  store = RegistryStore();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ERROR_SUCCESS : Fail(path, "cannot read", errno);
  struct stat status {};
  std::string text;
  if (fstat(fd, &status) == 0 && status.st_size > 0) text.reserve(static_cast<size_t>(status.st_size));
  char chunk[65536];
  ssize_t count = 0;
  while ((count = read(fd, chunk, sizeof chunk)) != 0) {
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      const int error = errno;
      close(fd);
      store = RegistryStore();
      return Fail(path, "cannot read", error);
    }
    text.append(chunk, static_cast<size_t>(count));
  }
  close(fd);
  size_t line = 0;
  const DWORD result = store.Parse(text, &line);
  if (result != ERROR_SUCCESS) {
    store = RegistryStore();
    problem = path + ":" + std::to_string(line) + ": malformed line";
  }
  return result;
}

DWORD WriteRegistryFile(const std::string& target, const RegistryStore& store) {
  struct stat old {};
  const bool exists = stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return Fail(target, "cannot write", errno);
  // A file that the caller could not write in place (read-only, or another user's) is not
  // replaced either, although the folder would allow the rename.
  if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return Fail(target, "cannot write", errno);
  const std::string text = store.Format();
  std::string temporary = target + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return Fail(target, "cannot write", errno);
  if (exists && !TakeOwnerAndMode(fd, old)) {
    close(fd);
    unlink(temporary.c_str());
    return WriteInPlace(target, text);
  }
  int error = WriteAll(fd, text);
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error == 0) return ERROR_SUCCESS;
  unlink(temporary.c_str());
  return Fail(target, "cannot write", error);
}

}  // namespace tarnwick::platform
