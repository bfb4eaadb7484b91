/*
 * Appends JSON to a string as the calls come in, with a stack of open containers to decide on
 * separators and indentation. Values and keys go through BeforeValue first, and a flag set by Key
 * keeps a value on its key's line. Opens and closes must pair up.
 */
#include "host/JsonWriter.h"

#include <charconv>
#include <cmath>

#include "host/Utf8.h"

namespace {

// to_chars ignores the locale and gives the shortest text that reads back as the same value. It
// adds no terminating zero, hence the append by range.
template <class T>
void AppendNumber(std::string& out, T value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

}  // namespace

std::string JsonWriter::EscapeString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t length = Utf8SequenceLength(text, i);
    // A byte that starts no valid sequence is replaced on its own, and reading resumes at the next
    // byte.
    if (length == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  out += '"';
  return out;
}

void JsonWriter::NewLine() {
  out_ += '\n';
  out_.append(2 * levels_.size(), ' ');
}

void JsonWriter::BeforeValue() {
  // The separator was already written before the key.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (!level.empty) out_ += level.inlined ? ", " : ",";
  if (!level.inlined) NewLine();
  level.empty = false;
}

void JsonWriter::Open(char bracket, bool inlined) {
  // Comes before the push, so the separator follows the rules of the enclosing container.
  BeforeValue();
  out_ += bracket;
  // Inside an inline container everything stays on the line.
  levels_.push_back({inlined || (!levels_.empty() && levels_.back().inlined)});
}

void JsonWriter::Close(char bracket) {
  const Level level = levels_.back();
  levels_.pop_back();
  // With the level already popped, the bracket lines up with the line that opened it. An empty
  // container stays as [] or {}.
  if (!level.inlined && !level.empty) NewLine();
  out_ += bracket;
  if (levels_.empty()) out_ += '\n';
}

void JsonWriter::Key(std::string_view name) {
  BeforeValue();
  out_ += EscapeString(name);
  out_ += ": ";
  afterKey_ = true;
}

void JsonWriter::String(std::string_view text) {
  BeforeValue();
  out_ += EscapeString(text);
}

void JsonWriter::Int(int64_t value) {
  BeforeValue();
  AppendNumber(out_, value);
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
}

void JsonWriter::Null() {
  BeforeValue();
  out_ += "null";
}

void JsonWriter::Float(float value) {
  BeforeValue();
  // JSON has no form for NaN or infinity. A float is written as a float, so 0.1f gives 0.1 and not
  // the longer digits of its double value.
  if (std::isfinite(value)) {
    AppendNumber(out_, value);
  } else {
    out_ += "null";
  }
}

void JsonWriter::Double(double value) {
  BeforeValue();
  if (std::isfinite(value)) {
    AppendNumber(out_, value);
  } else {
    out_ += "null";
  }
}

void JsonWriter::Real(double value) {
  const std::size_t start = out_.size();
  Double(value);
  // Keeps whole numbers recognisable as reals: 3 becomes 3.0. An "e" marks an exponent and an "n"
  // the word null, which both stay as they are.
  if (out_.find_first_of(".en", start) == std::string::npos) out_ += ".0";
}
