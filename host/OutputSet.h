// Every output of one input, committed together. Each is checked and made ready before the
// work; at the end every file to be replaced is written to its temporary file before the
// first rename, so that a failure anywhere leaves all of them as they were. Outputs
// written in place (devices, FIFOs, standard output) come after the temporary files and
// before the renames.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/AtomicOutput.h"
#include "host/FileIdentity.h"

class OutputSet {
 public:
  // No output may be the input.
  explicit OutputSet(const std::string& input);

  // Takes a name that something else writes (the batch log), so that no output here takes
  // it too. The exit status for a name taken twice, else 0.
  int Claim(const std::string& path, std::string& reason);

  // Adds an output and opens it (AtomicOutput::Open). The exit status when it cannot be an
  // output (named twice, the input, not writable) with the reason, else 0.
  int Add(const std::string& path, std::string& reason);

  // The contents an output gets, by the order of Add.
  std::string& Contents(std::size_t index) { return entries_[index]->contents; }
  std::size_t Size() const { return entries_.size(); }

  // Writes every output. False with the path and the reason of the first failure; the
  // files then replaced nothing.
  bool Commit(std::string& path, std::string& reason);

 private:
  struct Entry {
    explicit Entry(const std::string& path) : file(path) {}
    AtomicOutput file;
    std::string contents;
  };

  std::optional<FileIdentity> input_;
  std::vector<std::pair<std::string, FileIdentity>> taken_;
  std::vector<std::unique_ptr<Entry>> entries_;
};
