#include "host/AtomicOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "host/FileIdentity.h"
#include "host/FileWriting.h"

namespace {

// New files get the permissions the user's umask allows, as any file they create would.
mode_t CreationMode() {
  static const mode_t mode = [] {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

AtomicOutput::~AtomicOutput() { Discard(); }

void AtomicOutput::Discard() {
  if (fd_ > STDERR_FILENO) close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

bool AtomicOutput::Fail(int error) {
  error_ = std::strerror(error);
  Discard();
  return false;
}

bool AtomicOutput::Open() {
  if (fd_ >= 0) return true;
  if (path_ == "-") {
    inPlace_ = true;
    fd_ = STDOUT_FILENO;
    return true;
  }
  struct stat target {};
  if (stat(path_.c_str(), &target) != 0) {
    if (errno != ENOENT) return Fail(errno);
    // A new file, or one a dangling link leads to.
    return OpenTemporary(LinkDestination(path_), static_cast<int>(CreationMode()));
  }
  if (S_ISDIR(target.st_mode)) return Fail(EISDIR);
  if (!S_ISREG(target.st_mode)) return OpenInPlace(false);
  // A name such as /dev/stdout leads, through links the kernel makes, to a file that has
  // no name to rename over (a deleted or an unreachable one): such a file is rewritten.
  const std::string destination = LinkDestination(path_);
  struct stat reached {};
  if (stat(destination.c_str(), &reached) != 0 || !SameFile(reached, target)) {
    return OpenInPlace(true);
  }
  // The replacement keeps the permissions of the file it replaces.
  return OpenTemporary(destination, static_cast<int>(target.st_mode & 07777));
}

bool AtomicOutput::OpenInPlace(bool regular) {
  const int fd = OpenToWrite(path_, 0);
  if (fd < 0) return Fail(errno);
  fd_ = fd;
  inPlace_ = true;
  truncate_ = regular;
  return true;
}

bool AtomicOutput::OpenTemporary(const std::string& destination, int mode) {
  const std::string name = NameOf(destination);
  if (name.empty()) return Fail(EISDIR);
  std::string pattern = FolderOf(destination) + "." + name + ".XXXXXX";
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return Fail(errno);
  fd_ = fd;
  temporary_ = std::move(pattern);
  destination_ = destination;
  if (fchmod(fd_, static_cast<mode_t>(mode)) != 0) return Fail(errno);
  return true;
}

bool AtomicOutput::Write(std::string_view contents) {
  if (fd_ < 0 && !Open()) return false;
  if (truncate_ && ftruncate(fd_, 0) != 0) return Fail(errno);
  if (!WriteAll(fd_, contents)) return Fail(errno);
  if (!inPlace_ && fsync(fd_) != 0) return Fail(errno);
  return true;
}

bool AtomicOutput::Publish() {
  if (fd_ < 0) return Fail(EBADF);
  if (inPlace_) {
    const int fd = std::exchange(fd_, -1);
    if (fd > STDERR_FILENO && close(fd) != 0) return Fail(errno);
    return true;
  }
  const int fd = std::exchange(fd_, -1);
  if (close(fd) != 0) return Fail(errno);
  if (rename(temporary_.c_str(), destination_.c_str()) != 0) return Fail(errno);
  temporary_.clear();
  return true;
}
