/*
 * Converts GUIDs to and from their braced text, and builds the platform's string functions on
 * that. GuidText and ParseGuid do the work on fixed character positions; the global functions add
 * argument checks, wide characters, memory allocation and the platform's result codes.
 */
#include "platform/GuidText.h"

#include <cstdio>
#include <cstring>

#include "platform/Com.h"

namespace tarnwick::platform {

namespace {

// 32 hexadecimal digits, 4 hyphens and 2 braces, without a terminator.
constexpr size_t kGuidLength = 38;

// Returns -1 for anything that is not a hexadecimal digit, which ReadHex takes as failure.
int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Reads digits hexadecimal digits at text[pos].
bool ReadHex(std::u16string_view text, size_t pos, size_t digits, unsigned long long& value) {
  value = 0;
  for (size_t i = 0; i < digits; ++i) {
    const int digit = HexValue(text[pos + i]);
    if (digit < 0) return false;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return true;
}

}  // namespace

std::string GuidText(REFGUID guid) {
  char text[kGuidLength + 1];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2,
                guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4],
                guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return text;
}

// The length is tested before any character is indexed. The result is built in a local, so guid
// keeps its old value when the text is refused.
bool ParseGuid(std::u16string_view text, GUID& guid) {
  if (text.size() != kGuidLength || text[0] != u'{' || text[37] != u'}' || text[9] != u'-' || text[14] != u'-' ||
      text[19] != u'-' || text[24] != u'-') {
    return false;
  }
  unsigned long long value = 0;
  GUID parsed{};
  if (!ReadHex(text, 1, 8, value)) return false;
  parsed.Data1 = static_cast<DWORD>(value);
  if (!ReadHex(text, 10, 4, value)) return false;
  parsed.Data2 = static_cast<WORD>(value);
  if (!ReadHex(text, 15, 4, value)) return false;
  parsed.Data3 = static_cast<WORD>(value);
  // The first two bytes stand at 20 and 22; the hyphen at 24 is skipped, and the other six start
  // at 25.
  constexpr size_t bytePositions[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (size_t i = 0; i < 8; ++i) {
    if (!ReadHex(text, bytePositions[i], 2, value)) return false;
    parsed.Data4[i] = static_cast<BYTE>(value);
  }
  guid = parsed;
  return true;
}

}  // namespace tarnwick::platform

// Returns the characters written including the terminator, 39, or 0 when the buffer is null or too
// small. The loop runs to narrow.size() inclusive so that the terminator is copied too.
int STDAPICALLTYPE StringFromGUID2(REFGUID guid, LPOLESTR text, int capacity) {
  const std::string narrow = tarnwick::platform::GuidText(guid);
  if (text == nullptr || capacity < static_cast<int>(narrow.size() + 1)) return 0;
  for (size_t i = 0; i <= narrow.size(); ++i) text[i] = static_cast<OLECHAR>(narrow.c_str()[i]);
  return static_cast<int>(narrow.size() + 1);
}

// The caller owns the returned string and frees it with CoTaskMemFree. The capacity of 39 is
// exactly what StringFromGUID2 needs.
HRESULT STDAPICALLTYPE StringFromCLSID(REFCLSID clsid, LPOLESTR* text) {
  if (text == nullptr) return E_INVALIDARG;
  constexpr int capacity = 39;
  *text = static_cast<LPOLESTR>(CoTaskMemAlloc(capacity * sizeof(OLECHAR)));
  if (*text == nullptr) return E_OUTOFMEMORY;
  StringFromGUID2(clsid, *text, capacity);
  return S_OK;
}

HRESULT STDAPICALLTYPE StringFromIID(REFIID iid, LPOLESTR* text) { return StringFromCLSID(iid, text); }

// Malformed text gives CO_E_CLASSSTRING here but E_INVALIDARG in IIDFromString. Both leave the
// output untouched in that case.
HRESULT STDAPICALLTYPE CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
  if (text == nullptr || clsid == nullptr) return E_INVALIDARG;
  return tarnwick::platform::ParseGuid(text, *clsid) ? NOERROR : CO_E_CLASSSTRING;
}

HRESULT STDAPICALLTYPE IIDFromString(LPCOLESTR text, LPGUID iid) {
  if (text == nullptr || iid == nullptr) return E_INVALIDARG;
  return tarnwick::platform::ParseGuid(text, *iid) ? S_OK : E_INVALIDARG;
}
