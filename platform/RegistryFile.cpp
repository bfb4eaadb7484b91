#include "platform/RegistryFile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"

namespace tarnwick::platform {

namespace {

std::mutex changeLock;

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

// Creates the directories above path that are missing.
void MakeParentDirectories(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0700);
  }
}

DWORD Save(const RegistryStore& store, const std::string& path) {
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return Win32ErrorFromErrno(errno);
  struct stat existing {};
  if (stat(path.c_str(), &existing) == 0) fchmod(fd, existing.st_mode & 07777);
  const std::string text = store.Format();
  bool written = true;
  for (size_t done = 0; written && done < text.size();) {
    const ssize_t count = write(fd, text.data() + done, text.size() - done);
    if (count < 0 && errno == EINTR) continue;
    written = count > 0;
    if (written) done += static_cast<size_t>(count);
  }
  written = written && fsync(fd) == 0;
  written = close(fd) == 0 && written;
  if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return ERROR_CANTWRITE;
  }
  return ERROR_SUCCESS;
}

}  // namespace

std::string RegistryFilePath() { return UsesDefaultPath() ? DefaultPath() : std::getenv("TARNWICK_REGISTRY"); }

DWORD LoadRegistry(RegistryStore& store) {
  store = RegistryStore();
  const std::string path = RegistryFilePath();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return errno == ENOENT ? ERROR_SUCCESS : Win32ErrorFromErrno(errno);
  std::string text;
  char chunk[8192];
  size_t count = 0;
  while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, count);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return ERROR_CANTREAD;
  const DWORD result = store.Parse(text);
  if (result != ERROR_SUCCESS) store = RegistryStore();
  return result;
}

DWORD ChangeRegistry(const RegistryChange& change) {
  const std::lock_guard hold(changeLock);
  const std::string path = RegistryFilePath();
  if (UsesDefaultPath()) MakeParentDirectories(path);
  // Other processes are kept out by a lock on a file beside the registry: the registry file
  // itself is replaced by every change.
  const int lockFd = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd < 0) return Win32ErrorFromErrno(errno);
  while (flock(lockFd, LOCK_EX) != 0 && errno == EINTR) {
  }
  RegistryStore store;
  DWORD result = LoadRegistry(store);
  bool changed = false;
  if (result == ERROR_SUCCESS) result = change(store, changed);
  if (result == ERROR_SUCCESS && changed) result = Save(store, path);
  close(lockFd);
  return result;
}

}  // namespace tarnwick::platform
