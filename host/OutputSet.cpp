/*
 * Gathers the outputs of one input and commits them in stages. Claim compares file identities, not
 * path text, so two spellings of one file are caught; Add claims the path and then opens it. The
 * caller fills the buffers through Contents before Commit writes and publishes them.
 */
#include "host/OutputSet.h"

#include <unistd.h>

#include "host/ExitStatus.h"

OutputSet::OutputSet(const std::string& input) : input_(IdentityOf(input, STDIN_FILENO)) {}

int OutputSet::Claim(const std::string& path, std::string& reason) {
  const std::optional<FileIdentity> identity = IdentityOf(path, STDOUT_FILENO);
  if (!identity) return kExitOk;  // nothing to compare: opening it tells what is wrong
  // An input without an identity is an empty optional, which never equals the filled one compared
  // here.
  if (identity == input_) {
    reason = "is the input itself";
    return kExitOutput;
  }
  for (const auto& [name, other] : taken_) {
    if (other == *identity) {
      reason = "names the same file as " + name;
      return kExitUsage;
    }
  }
  taken_.emplace_back(path, *identity);
  return kExitOk;
}

int OutputSet::Add(const std::string& path, std::string& reason) {
  if (const int status = Claim(path, reason); status != kExitOk) return status;
  auto entry = std::make_unique<Entry>(path);
  if (!entry->file.Open()) {
    reason = entry->file.Error();
    return kExitOutput;
  }
  // Only opened outputs are kept, so an index for Contents counts successful calls of Add.
  entries_.push_back(std::move(entry));
  return kExitOk;
}

bool OutputSet::Commit(std::string& path, std::string& reason) {
  const auto fail = [&](const AtomicOutput& file) {
    path = file.Path() == "-" ? "standard output" : file.Path();
    reason = file.Error();
    return false;
  };
  // The false pass comes first because an in-place write cannot be taken back.
  for (bool inPlace : {false, true}) {
    for (const auto& entry : entries_) {
      if (entry->file.InPlace() == inPlace && !entry->file.Write(entry->contents)) {
        return fail(entry->file);
      }
    }
  }
  for (const auto& entry : entries_) {
    if (!entry->file.Publish()) return fail(entry->file);
  }
  return true;
}
