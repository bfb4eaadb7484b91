#pragma once
// The registry's contents in memory and their text form:
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Quillmark]
//   "ENC_CPUTYPE"=dword:00800000
//   @="default value"
//   "Data"=hex:01,02,ff
//   "Other"=hex(7):41,00,00
//
// One bracketed line opens each key (its full path from the root); the value lines after it
// belong to that key. Strings escape \\, \" and control bytes as \xHH. A REG_SZ whose data
// ends in its one terminator is written as a string, a four-byte REG_DWORD as dword:, and
// everything else as hex bytes, so that every value keeps its exact bytes. Lines that are
// empty or start with ';' are ignored.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Types.h"

namespace tarnwick::platform {

struct RegistryValue {
  std::string name;  // empty for the default value
  DWORD type = 0;
  std::vector<BYTE> data;
};

struct RegistryKey {
  std::string path;  // full path as created, the root's name first
  std::vector<RegistryValue> values;

  RegistryValue* FindValue(std::string_view name);
};

class RegistryStore {
 public:
  // The three roots always exist.
  RegistryStore();

  static bool IsRootPath(std::string_view path);

  RegistryKey* Find(std::string_view path);
  // Creates the key and any missing keys above it; the root must exist.
  RegistryKey& Create(std::string_view path, bool& created);
  // Immediate subkeys' names, ordered by name.
  std::vector<std::string> SubkeyNames(std::string_view path) const;
  // Removes every key below path, and path itself when includeSelf.
  void EraseBelow(std::string_view path, bool includeSelf);

  // ERROR_SUCCESS, or ERROR_REGISTRY_CORRUPT for text that is not in the form above; then
  // *faultLine, when given, is the number of the first line that is not, from 1.
  DWORD Parse(std::string_view text, size_t* faultLine = nullptr);
  std::string Format() const;

 private:
  static std::string Folded(std::string_view path);
  // One line of the text; current is the key that value lines belong to.
  bool ParseLine(std::string_view line, RegistryKey*& current);
  std::map<std::string, RegistryKey> keys_;  // by case-folded path
};

}  // namespace tarnwick::platform
