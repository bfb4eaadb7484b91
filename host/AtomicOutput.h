// One output file, written whole or not at all. A regular file, or a name not taken yet, is
// written to a hidden temporary file beside it, which is renamed over it once everything is
// on disk. A symbolic link stays a link: the file at the end of it is replaced that way.
// Devices and FIFOs have nothing to rename over them and are written in place; so is "-",
// standard output. A folder cannot be an output.
#pragma once

#include <string>
#include <string_view>

class AtomicOutput {
 public:
  explicit AtomicOutput(std::string path) : path_(std::move(path)) {}
  AtomicOutput(const AtomicOutput&) = delete;
  AtomicOutput& operator=(const AtomicOutput&) = delete;
  // Removes the temporary file unless it was published.
  ~AtomicOutput();

  // Finds out how the target is written and makes it ready: creates the temporary file,
  // or opens the device or FIFO (a FIFO waits here for its reader, or a stop), so that an
  // output that cannot be written is known before the work starts. The target itself is
  // not touched. False with Error() set.
  bool Open();

  // Writes the contents: to the temporary file, flushed to disk, or in place.
  bool Write(std::string_view contents);

  // Renames the temporary file over the target, or closes the target written in place.
  bool Publish();

  // Written in place: once Write has begun, the target has changed.
  bool InPlace() const { return inPlace_; }
  const std::string& Path() const { return path_; }
  const std::string& Error() const { return error_; }

 private:
  bool OpenInPlace(bool regular);
  bool OpenTemporary(const std::string& destination, int mode);
  void Discard();
  bool Fail(int error);

  std::string path_;
  std::string destination_;  // what the rename replaces: the path, or the end of its links
  std::string temporary_;
  int fd_ = -1;
  bool inPlace_ = false;
  bool truncate_ = false;  // in place, a regular file: emptied when written
  std::string error_;
};
