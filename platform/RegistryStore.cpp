/*
 * Holds registry keys in one sorted map and turns them into text and back. A key is filed under
 * its lower-cased full path, so lookups ignore case, and whatever lies below it forms one unbroken
 * run starting at its path plus a backslash; listing and erasing both walk that run. Parse cuts
 * text into lines and ParseLine applies them in order, carrying along the key that value lines
 * belong to. Format picks for a value the form that ReadData turns back into the same type and
 * bytes.
 */
#include "platform/RegistryStore.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/ErrorCodes.h"
#include "platform/Registry.h"

namespace tarnwick::platform {

namespace {

constexpr std::string_view kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

// The cast matters: std::tolower is undefined for negative values, and a plain char above 0x7F may
// be negative.
char FoldChar(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return FoldChar(x) == FoldChar(y);
         });
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Control bytes are escaped so that a name or string cannot break its line: a line feed becomes
// \x0a. Bytes from 0x80 up pass through unchanged.
void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  out += '"';
}

void AppendHex(std::string& out, const std::vector<BYTE>& data) {
  for (size_t i = 0; i < data.size(); ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, i == 0 ? "%02x" : ",%02x", data[i]);
    out += byte;
  }
}

// Reads the quoted string that starts at text[pos]; pos ends after the closing quote.
bool ReadQuoted(std::string_view text, size_t& pos, std::string& out) {
  if (pos >= text.size() || text[pos] != '"') return false;
  out.clear();
  for (++pos; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++pos >= text.size()) return false;
    const char escaped = text[pos];
    if (escaped == '\\' || escaped == '"') {
      out += escaped;
    } else if (escaped == 'x' && pos + 2 < text.size() && HexDigit(text[pos + 1]) >= 0 &&
               HexDigit(text[pos + 2]) >= 0) {
      // For \x41 this is 4 * 16 + 1 = 65, the letter A.
      out += static_cast<char>(HexDigit(text[pos + 1]) * 16 + HexDigit(text[pos + 2]));
      // Stops on the second digit; the loop's own step moves past it.
      pos += 2;
    } else {
      return false;
    }
  }
  return false;
}

// After a pair must come the end or a comma: "01,ff" gives bytes from positions 0 and 3, while
// "01," fails because no pair follows the comma. Empty text is a value without bytes.
bool ReadHexBytes(std::string_view text, std::vector<BYTE>& out) {
  out.clear();
  if (text.empty()) return true;
  for (size_t pos = 0;; pos += 3) {
    if (pos + 2 > text.size()) return false;
    const int high = HexDigit(text[pos]);
    const int low = HexDigit(text[pos + 1]);
    if (high < 0 || low < 0) return false;
    out.push_back(static_cast<BYTE>(high * 16 + low));
    if (pos + 2 == text.size()) return true;
    if (text[pos + 2] != ',') return false;
  }
}

// The limit of eight digits keeps the total within 32 bits.
bool ReadHexNumber(std::string_view text, DWORD& out) {
  if (text.empty() || text.size() > 8) return false;
  out = 0;
  for (const char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0) return false;
    out = out * 16 + static_cast<DWORD>(digit);
  }
  return true;
}

bool ReadData(std::string_view text, RegistryValue& value) {
  if (!text.empty() && text.front() == '"') {
    size_t pos = 0;
    std::string content;
    if (!ReadQuoted(text, pos, content) || pos != text.size()) return false;
    value.type = REG_SZ;
    value.data.assign(content.begin(), content.end());
    // Format leaves the terminator out of the text, so it is put back here.
    value.data.push_back(0);
    return true;
  }
  if (text.starts_with("dword:")) {
    DWORD number = 0;
    if (!ReadHexNumber(text.substr(6), number)) return false;
    value.type = REG_DWORD;
    // Low byte first, whatever the machine's own order: dword:00800000 becomes 00 00 80 00.
    value.data = {static_cast<BYTE>(number), static_cast<BYTE>(number >> 8), static_cast<BYTE>(number >> 16),
                  static_cast<BYTE>(number >> 24)};
    return true;
  }
  if (text.starts_with("hex:")) {
    value.type = REG_BINARY;
    return ReadHexBytes(text.substr(4), value.data);
  }
  if (text.starts_with("hex(")) {
    // In hex(7):41,00,00 close is 5, so the type is the one character at 4 and the bytes start at
    // 7. The type is hexadecimal too.
    const size_t close = text.find("):");
    return close != std::string_view::npos && ReadHexNumber(text.substr(4, close - 4), value.type) &&
           ReadHexBytes(text.substr(close + 2), value.data);
  }
  return false;
}

// Checked before Create, which would otherwise add a key for an unknown root or for an empty name
// between two backslashes.
bool ValidPath(std::string_view path) {
  if (path.empty() || path.back() == '\\') return false;
  const size_t rootEnd = std::min(path.find('\\'), path.size());
  if (!RegistryStore::IsRootPath(path.substr(0, rootEnd))) return false;
  return path.find("\\\\") == std::string_view::npos;
}

std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
  return line;
}

std::string CanonicalRoot(std::string_view path) {
  const size_t rootEnd = std::min(path.find('\\'), path.size());
  for (const auto root : kRootNames) {
    if (SameName(root, path.substr(0, rootEnd))) return std::string(root) + std::string(path.substr(rootEnd));
  }
  return std::string(path);
}

}  // namespace

// The pointer leads into values, so adding a value to the key may leave it dangling. An empty name
// finds the default value.
RegistryValue* RegistryKey::FindValue(std::string_view name) {
  const auto it =
      std::find_if(values.begin(), values.end(), [&](const RegistryValue& v) { return SameName(v.name, name); });
  return it == values.end() ? nullptr : &*it;
}

RegistryStore::RegistryStore() {
  for (const auto root : kRootNames) keys_[Folded(root)] = RegistryKey{std::string(root), {}};
}

bool RegistryStore::IsRootPath(std::string_view path) {
  return std::any_of(std::begin(kRootNames), std::end(kRootNames), [&](auto root) { return SameName(root, path); });
}

std::string RegistryStore::Folded(std::string_view path) {
  std::string folded(path);
  std::transform(folded.begin(), folded.end(), folded.begin(), FoldChar);
  return folded;
}

RegistryKey* RegistryStore::Find(std::string_view path) {
  const auto it = keys_.find(Folded(path));
  return it == keys_.end() ? nullptr : &it->second;
}

// The key enters the map before its parents, which the recursion then adds; std::map insertions
// leave iterators and references valid, so the entry can still be filled in afterwards. An
// existing key keeps its spelling. created speaks of this key only, not of parents made on the
// way.
RegistryKey& RegistryStore::Create(std::string_view path, bool& created) {
  auto [it, inserted] = keys_.try_emplace(Folded(path));
  created = inserted;
  if (!inserted) return it->second;
  const size_t slash = path.rfind('\\');
  if (slash == std::string_view::npos) {
    it->second.path = CanonicalRoot(path);
    return it->second;
  }
  // A new key takes its parent's spelling of the path above it.
  bool parentCreated = false;
  const RegistryKey& parent = Create(path.substr(0, slash), parentCreated);
  // With HKEY_CURRENT_USER\Software present, creating hkey_current_user\SOFTWARE\Foo stores
  // HKEY_CURRENT_USER\Software\Foo.
  it->second.path = parent.path + std::string(path.substr(slash));
  return it->second;
}

std::vector<std::string> RegistryStore::SubkeyNames(std::string_view path) const {
  // The trailing backslash keeps a sibling such as Foobar out of the run for Foo.
  const std::string prefix = Folded(path) + '\\';
  std::vector<std::string> names;
  for (auto it = keys_.lower_bound(prefix); it != keys_.end() && it->first.starts_with(prefix); ++it) {
    // Folding goes byte for byte, so the folded prefix is as long as the spelled one and can
    // measure the cut.
    const std::string_view rest = std::string_view(it->second.path).substr(prefix.size());
    // Another backslash means a deeper key; its parent has an entry of its own, since Create fills
    // in the levels above.
    if (rest.find('\\') == std::string_view::npos) names.emplace_back(rest);
  }
  return names;
}

// Pointers that Find gave for the erased keys are dead afterwards.
void RegistryStore::EraseBelow(std::string_view path, bool includeSelf) {
  const std::string folded = Folded(path);
  const std::string prefix = folded + '\\';
  auto it = keys_.lower_bound(prefix);
  while (it != keys_.end() && it->first.starts_with(prefix)) it = keys_.erase(it);
  if (includeSelf) keys_.erase(folded);
}

// Adds to what the store already holds, and a failure leaves the lines before the faulty one
// applied.
DWORD RegistryStore::Parse(std::string_view text, size_t* faultLine) {
  RegistryKey* current = nullptr;
  for (size_t number = 1; !text.empty(); ++number) {
    const size_t end = std::min(text.find('\n'), text.size());
    // Trimming also drops a carriage return, so CRLF text reads the same.
    const std::string_view line = Trimmed(text.substr(0, end));
    // The last line may have no newline; min keeps the step inside the text.
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!ParseLine(line, current)) {
      if (faultLine != nullptr) *faultLine = number;
      return ERROR_REGISTRY_CORRUPT;
    }
  }
  return ERROR_SUCCESS;
}

bool RegistryStore::ParseLine(std::string_view line, RegistryKey*& current) {
  if (line.empty() || line.front() == ';') return true;
  if (line.front() == '[') {
    // A lone "[" fails here too, so the size minus 2 below cannot wrap.
    if (line.back() != ']') return false;
    const std::string_view path = line.substr(1, line.size() - 2);
    if (!ValidPath(path)) return false;
    bool created = false;
    // Stays valid while later lines add keys, as map entries do not move. A repeated header
    // continues the same key.
    current = &Create(path, created);
    return true;
  }
  if (current == nullptr) return false;
  RegistryValue value;
  size_t pos = 0;
  if (line.front() == '@') {
    pos = 1;
  } else if (!ReadQuoted(line, pos, value.name)) {
    return false;
  }
  if (pos >= line.size() || line[pos] != '=' || !ReadData(line.substr(pos + 1), value)) return false;
  // A later line with the same name, case aside, replaces the value and the name's spelling.
  if (RegistryValue* existing = current->FindValue(value.name)) {
    *existing = std::move(value);
  } else {
    current->values.push_back(std::move(value));
  }
  return true;
}

std::string RegistryStore::Format() const {
  std::string out = "; Tarnwick registry\n";
  for (const auto& [folded, key] : keys_) {
    // The constructor makes the roots anyway; other empty keys are written, or they would be lost.
    if (IsRootPath(key.path) && key.values.empty()) continue;
    out += '\n';
    out += '[';
    out += key.path;
    out += "]\n";
    for (const RegistryValue& value : key.values) {
      if (value.name.empty()) {
        out += '@';
      } else {
        AppendQuoted(out, value.name);
      }
      out += '=';
      const auto& data = value.data;
      // A string form is used only when the sole zero byte is the last one. Data with an inner
      // zero, or with no terminator, falls through to hex, since ReadData adds exactly one
      // terminator to a string.
      if (value.type == REG_SZ && !data.empty() && data.back() == 0 &&
          std::find(data.begin(), data.end() - 1, BYTE{0}) == data.end() - 1) {
        AppendQuoted(out, std::string_view(reinterpret_cast<const char*>(data.data()), data.size() - 1));
      } else if (value.type == REG_DWORD && data.size() == 4) {
        char number[16];
        // The top byte is made unsigned before the shift; as an int, 0x80 or more would reach the
        // sign bit.
        std::snprintf(number, sizeof number, "dword:%08x",
                      data[0] | data[1] << 8 | data[2] << 16 | static_cast<DWORD>(data[3]) << 24);
        out += number;
      } else if (value.type == REG_BINARY) {
        out += "hex:";
        AppendHex(out, data);
      } else {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "hex(%x):", value.type);
        out += prefix;
        AppendHex(out, data);
      }
      out += '\n';
    }
  }
  return out;
}

}  // namespace tarnwick::platform
