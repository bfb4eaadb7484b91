// Which file a name stands for, so that two names of one file are known as one: the same
// device and inode for a file that exists, the same folder and name for one that does not
// yet (a later write creates it there).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;  // empty for a file that exists; else the name it gets in that folder

  bool operator==(const FileIdentity&) const = default;
};

// The identity of path; "-" stands for the standard stream given (STDIN_FILENO for an
// input, STDOUT_FILENO for an output). Nothing when neither the file nor its folder exists.
std::optional<FileIdentity> IdentityOf(const std::string& path, int standardStream);

// The name a write through path reaches: path itself, or, when it is a symbolic link, the
// end of its chain of links (which need not exist yet). Relative links are taken from the
// folder of the link.
std::string LinkDestination(const std::string& path);

// The folder part of a path ("" for a bare name, else ending in '/') and its last part.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);
