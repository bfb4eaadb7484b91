/*
 * Tells files apart by what the kernel knows of them, and splits paths by plain text at the last
 * slash. IdentityOf asks for the file first; only for a missing one does it follow the links by
 * hand and identify the folder where a write would create it.
 */
#include "host/FileIdentity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

// As the kernel does, a chain longer than this is taken for a loop.
constexpr int kMaxLinks = 40;

}  // namespace

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string LinkDestination(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    struct stat link {};
    if (lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return current;
    // One byte more than the link's stated size: a result that fills the buffer may be cut short
    // and is not followed. Some file systems state 0, hence the 255.
    std::vector<char> target(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : 255) + 1);
    const ssize_t length = readlink(current.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return current;
    const std::string next(target.data(), static_cast<std::size_t>(length));
    current = !next.empty() && next.front() == '/' ? next : FolderOf(current) + next;
  }
  return current;
}

std::optional<FileIdentity> IdentityOf(const std::string& path, int standardStream) {
  struct stat file {};
  if (path == "-" ? fstat(standardStream, &file) == 0 : stat(path.c_str(), &file) == 0) {
    return FileIdentity{file.st_dev, file.st_ino, {}};
  }
  // A dangling link also gives ENOENT, so its destination is named, not the link.
  if (errno != ENOENT) return std::nullopt;
  const std::string destination = LinkDestination(path);
  const std::string folder = FolderOf(destination);
  struct stat parent {};
  if (stat(folder.empty() ? "." : folder.c_str(), &parent) != 0) return std::nullopt;
  return FileIdentity{parent.st_dev, parent.st_ino, NameOf(destination)};
}
