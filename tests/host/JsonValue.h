// A small JSON reader for tests: enough to check documents the command writes.
#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Parses JSON text by recursive descent into a tree of values that tests can search by key or
// index. The reader moves one position forward through the text: each step consumes what it
// recognises, and the first mismatch returns false up through all levels, so Parse gives either a
// whole tree or nothing. The tree owns its strings and does not need the text afterwards.
struct JsonMember;

// The kind says which field holds the value; the others keep their defaults. A fresh value is
// null.
struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = Kind::kNull;
  bool boolean = false;
  double number = 0.0;
  std::string text;
  std::vector<JsonValue> items;
  // Duplicate keys are all kept; a lookup finds the first.
  std::vector<JsonMember> members;  // in document order

  bool Has(std::string_view key) const;
  // The pointer leads into members and is valid only while that list is unchanged.
  const JsonValue* Find(std::string_view key) const;
  const JsonValue& operator[](std::string_view key) const;
  const JsonValue& operator[](std::size_t i) const;
  std::vector<std::string> Keys() const;
};

// A member of an object, after the value it holds so that both are complete where used.
struct JsonMember {
  std::string first;  // the key
  JsonValue second;
};

// True also for a member whose value is null, which operator[] cannot tell from an absent one.
inline bool JsonValue::Has(std::string_view key) const { return Find(key) != nullptr; }
inline const JsonValue* JsonValue::Find(std::string_view key) const {
  for (const auto& [k, v] : members) {
    if (k == key) return &v;
  }
  return nullptr;
}
// An absent key gives a shared null value, so lookups can be chained without checks.
inline const JsonValue& JsonValue::operator[](std::string_view key) const {
  static const JsonValue missing;
  const JsonValue* v = Find(key);
  return v != nullptr ? *v : missing;
}
// Unlike a missing key, an index out of range throws std::out_of_range.
inline const JsonValue& JsonValue::operator[](std::size_t i) const { return items.at(i); }
inline std::vector<std::string> JsonValue::Keys() const {
  std::vector<std::string> keys;
  for (const auto& member : members) keys.push_back(member.first);
  return keys;
}

class JsonReader {
 public:
  // Nothing when the text is not one complete JSON document.
  static std::optional<JsonValue> Parse(std::string_view text) {
    JsonReader reader(text);
    JsonValue value;
    if (!reader.Value(value)) return std::nullopt;
    reader.Space();
    // Anything but white space after the value is refused, as in "1 2".
    if (reader.at_ != text.size()) return std::nullopt;
    return value;
  }

 private:
  explicit JsonReader(std::string_view text) : text_(text) {}

  void Space() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\t' ||
                                  text_[at_] == '\r')) {
      ++at_;
    }
  }
  // Moves on only when the whole word matches, so callers can try one alternative after another.
  // Near the end substr returns a shorter piece, which does not match.
  bool Literal(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  bool String(std::string& out) {
    if (!Literal("\"")) return false;
    while (at_ < text_.size() && text_[at_] != '"') {
      const char c = text_[at_++];
      // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and be
      // refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return false;
      const char e = text_[at_++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          if (at_ + 4 > text_.size()) return false;
          const unsigned code = std::strtoul(std::string(text_.substr(at_, 4)).c_str(), nullptr, 16);
          at_ += 4;
          // Only the basic plane is needed here.
          if (code < 0x80) {
            out += static_cast<char>(code);
          } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 63));
          } else {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 63));
            out += static_cast<char>(0x80 | (code & 63));
          }
          break;
        }
        default: return false;
      }
    }
    // Fails when the text ended before the closing quote.
    return Literal("\"");
  }
  // Expects a fresh value, because it appends to the lists and leaves defaults unset for null and
  // false. It calls itself for nested values, so the stack grows with the nesting depth.
  bool Value(JsonValue& v) {
    Space();
    if (at_ >= text_.size()) return false;
    const char c = text_[at_];
    if (c == '{') {
      v.kind = JsonValue::Kind::kObject;
      ++at_;
      Space();
      // The empty object is settled here, since after this a key is required; that also refuses a
      // comma before the closing brace.
      if (Literal("}")) return true;
      do {
        Space();
        std::string key;
        if (!String(key)) return false;
        Space();
        if (!Literal(":")) return false;
        JsonValue member;
        if (!Value(member)) return false;
        v.members.push_back({std::move(key), std::move(member)});
        Space();
      } while (Literal(","));
      return Literal("}");
    }
    if (c == '[') {
      v.kind = JsonValue::Kind::kArray;
      ++at_;
      Space();
      if (Literal("]")) return true;
      do {
        JsonValue item;
        if (!Value(item)) return false;
        v.items.push_back(std::move(item));
        Space();
      } while (Literal(","));
      return Literal("]");
    }
    if (c == '"') {
      v.kind = JsonValue::Kind::kString;
      return String(v.text);
    }
    if (Literal("true")) return v.kind = JsonValue::Kind::kBool, v.boolean = true, true;
    if (Literal("false")) return v.kind = JsonValue::Kind::kBool, true;
    if (Literal("null")) return true;
    // strtod needs a terminated string, which a view does not promise. Copying at most 64
    // characters keeps a long document from being copied for each number.
    const std::string rest(text_.substr(at_, 64));
    char* end = nullptr;
    v.number = std::strtod(rest.c_str(), &end);
    // Nothing was read as a number, so no kind of value starts here.
    if (end == rest.c_str()) return false;
    v.kind = JsonValue::Kind::kNumber;
    at_ += static_cast<std::size_t>(end - rest.c_str());
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};
