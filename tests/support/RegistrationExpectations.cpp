/*
 * Turns registry contents into text for whole comparison. Expected and actual filters pass through
 * the same Line function, one filled in by hand and the other read from the mapper, so a change of
 * format reaches both sides. Failed reads become marker text rather than errors, so that they show
 * up in the comparison.
 */
#include "tests/support/RegistrationExpectations.h"

#include <climits>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/FilterMapper.h"
#include "platform/FilterRegistry.h"
#include "platform/GuidText.h"
#include "platform/MediaGuids.h"
#include "platform/Registry.h"

namespace testsupport {

namespace {

using tarnwick::platform::GuidText;
using tarnwick::platform::RegisteredFilter;
using tarnwick::platform::RegisteredPin;

// A null name reads the key's default value.
std::string Value(const std::string& path, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
  // Zeroed, so that a value stored without a terminator still ends. One too long for the buffer
  // makes the query fail and reads as "<no value>".
  char value[PATH_MAX] = {};
  DWORD size = sizeof value;
  const LSTATUS status = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? value : "<no value>";
}

// ASCII as it is, anything else as \uXXXX.
std::string Text(std::u16string_view text) {
  std::string out;
  for (const char16_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
      out += escaped;
    }
  }
  return out;
}

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

// Pins and types keep the order they are listed in, so a difference in order alone also makes two
// lines differ.
std::string Line(const RegisteredFilter& filter) {
  std::string line = GuidText(filter.clsid) + " \"" + Text(filter.name) + "\" merit " + Hex(filter.merit);
  for (const RegisteredPin& pin : filter.pins) {
    line += "; pin \"" + Text(pin.name) + "\" flags " + Hex(pin.flags) + " instances " +
            std::to_string(pin.instances) + " to " + GuidText(pin.connectsToFilter) + " \"" +
            Text(pin.connectsToPin) + "\" types";
    for (const auto& type : pin.types) line += " " + GuidText(type.majorType) + "/" + GuidText(type.subType);
  }
  return line + "\n";
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const ClassEntry& entry) {
  return out << '"' << entry.name << "\" server \"" << entry.server << "\" threading \"" << entry.threadingModel
             << '"';
}

ClassEntry RegisteredClass(REFCLSID clsid) {
  // Each value opens its key afresh, so a class without the server subkey still reports its name,
  // with "<no key>" for the other two.
  const std::string key = "CLSID\\" + GuidText(clsid);
  return {Value(key, nullptr), Value(key + "\\InprocServer32", nullptr),
          Value(key + "\\InprocServer32", "ThreadingModel")};
}

ClassEntry ServedClass(std::string name, std::string server) { return {std::move(name), std::move(server), "Both"}; }

std::string ListedFilters() {
  std::vector<RegisteredFilter> filters;
  const HRESULT hr = tarnwick::platform::ListRegisteredFilters(CLSID_LegacyAmFilterCategory, filters);
  // The text matches no filter's line, so a failed listing cannot pass for an empty one.
  if (FAILED(hr)) return "<cannot list: " + Hex(static_cast<DWORD>(hr)) + ">\n";
  std::string lines;
  for (const RegisteredFilter& filter : filters) lines += Line(filter);
  return lines;
}

// The instance counts and the connection fields keep the defaults of RegisteredPin, and the
// mapper's listing has to show the same values for the lines to match.
std::string ListedTransform(REFCLSID clsid, std::u16string_view name) {
  RegisteredFilter filter;
  filter.clsid = clsid;
  filter.name = name;
  filter.merit = MERIT_DO_NOT_USE;
  RegisteredPin input;
  input.name = u"Input";
  input.flags = REG_PINFLAG_B_RENDERER;
  input.types = {{MEDIATYPE_Video, GUID_NULL}};
  RegisteredPin output;
  output.name = u"Output";
  output.flags = REG_PINFLAG_B_OUTPUT;
  output.types = {{MEDIATYPE_Video, GUID_NULL}};
  filter.pins = {input, output};
  return Line(filter);
}

}  // namespace testsupport
