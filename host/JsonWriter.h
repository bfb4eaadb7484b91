// A small streaming JSON writer. Containers opened "inline" are written on one line, the
// others one member per line, indented.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  void BeginObject(bool inlined = false) { Open('{', inlined); }
  void EndObject() { Close('}'); }
  void BeginArray(bool inlined = false) { Open('[', inlined); }
  void EndArray() { Close(']'); }

  // Names the next value inside an object.
  void Key(std::string_view name);

  void String(std::string_view text);
  void Int(int64_t value);
  void Bool(bool value);
  void Null();
  // Shortest text that reads back as the same value; null where JSON has no number.
  void Float(float value);
  void Double(double value);
  // The same, always with a fraction or an exponent ("25.0"), for readers that keep whole
  // numbers and floating-point numbers apart.
  void Real(double value);

  // Text that is valid UTF-8, for bytes that may not be: invalid bytes become U+FFFD.
  static std::string EscapeString(std::string_view text);

 private:
  struct Level {
    bool inlined;
    bool empty = true;
  };

  void Open(char bracket, bool inlined);
  void Close(char bracket);
  void BeforeValue();
  void NewLine();

  std::string& out_;
  std::vector<Level> levels_;
  bool afterKey_ = false;
};
