// An output file written whole or not at all: the contents go to a temporary file beside
// the target, which is renamed over the target only once everything is on disk. "-"
// stands for standard output.
#pragma once

#include <string>
#include <string_view>

class AtomicOutput {
 public:
  explicit AtomicOutput(std::string path) : path_(std::move(path)) {}
  AtomicOutput(const AtomicOutput&) = delete;
  AtomicOutput& operator=(const AtomicOutput&) = delete;
  AtomicOutput(AtomicOutput&& other) noexcept;
  // Removes the temporary file unless it was committed.
  ~AtomicOutput();

  // Creates the temporary file, so that an output that cannot be written is known before
  // the work starts. False with Error() set.
  bool Open();

  // Writes the contents, flushes them to disk and renames the file over the target.
  // False with Error() set; the temporary file is then gone and the target untouched.
  bool Commit(std::string_view contents);

  const std::string& Path() const { return path_; }
  const std::string& Error() const { return error_; }
  bool IsStandardOutput() const { return path_ == "-"; }

 private:
  void Discard();
  bool Fail(int error);

  std::string path_;
  std::string temporary_;
  int fd_ = -1;
  std::string error_;
};
