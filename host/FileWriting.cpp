#include "host/FileWriting.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "host/StopSignals.h"

namespace {

// How often a writer looks again for a FIFO's reader.
constexpr long kReaderPollNanoseconds = 10'000'000;

}  // namespace

int OpenToWrite(const std::string& path, int flags) {
  // Without waiting, a FIFO with no reader fails with ENXIO rather than block.
  while (true) {
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | flags, 0666);
    if (fd >= 0) {
      // Writes wait as writes do.
      if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0) return fd;
      const int error = errno;
      close(fd);
      errno = error;
      return -1;
    }
    if (errno != ENXIO) return -1;
    if (StopRequested()) {
      errno = EINTR;
      return -1;
    }
    const timespec pause{0, kReaderPollNanoseconds};
    nanosleep(&pause, nullptr);
  }
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}
