// Clips made at test time with the ffmpeg command, in a folder removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TestFolder {
 public:
  explicit TestFolder(const std::string& name)
      : path_(std::filesystem::temp_directory_path() /
              ("lumetra-" + name + "-" + std::to_string(getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TestFolder() { std::filesystem::remove_all(path_); }

  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs ffmpeg quietly with these arguments; true when it succeeded.
inline bool Ffmpeg(const std::string& arguments) {
  const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments;
  return std::system(command.c_str()) == 0;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A device to write to: "full" (every write fails for want of space) or "null". As root, a
// node in the folder, so that a fault that replaces an output by a plain file replaces no
// device of the system; otherwise the system's own, which the user cannot replace.
inline std::string TestDevice(const TestFolder& folder, const std::string& name) {
  if (geteuid() != 0) return "/dev/" + name;
  const std::string path = folder / ("device-" + name);
  mknod(path.c_str(), S_IFCHR | 0666, makedev(1, name == "full" ? 7 : 3));
  return path;
}
