#include "platform/TextConversion.h"

#include <cstdint>
#include <string>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsUtf8CodePage(UINT codePage) {
  return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_THREAD_ACP || codePage == CP_UTF8;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 | (c >> 10));
    out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
  }
}

// Decodes UTF-16; false when a lone surrogate was replaced.
bool FromUtf16(const char16_t* in, size_t length, std::string& out) {
  bool clean = true;
  for (size_t i = 0; i < length; ++i) {
    char32_t c = in[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (in[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
      clean = false;
    }
    AppendUtf8(out, c);
  }
  return clean;
}

// Decodes UTF-8, refusing overlong forms, surrogates and values above U+10FFFF; false when
// a malformed byte was replaced.
bool FromUtf8(const unsigned char* in, size_t length, std::u16string& out) {
  bool clean = true;
  for (size_t i = 0; i < length;) {
    const unsigned char lead = in[i];
    size_t extra = 0;
    char32_t c = lead;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1, c = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2, c = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3, c = lead & 0x07, minimum = 0x10000;
    } else if (lead >= 0x80) {
      extra = SIZE_MAX;  // continuation byte or invalid lead
    }
    bool valid = extra != SIZE_MAX && i + extra < length;
    for (size_t k = 1; valid && k <= extra; ++k) {
      if ((in[i + k] & 0xC0) != 0x80) valid = false;
      c = (c << 6) | (in[i + k] & 0x3F);
    }
    if (valid && (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) valid = false;
    if (!valid) {
      AppendUtf16(out, kReplacement);
      clean = false;
      ++i;
      continue;
    }
    AppendUtf16(out, c);
    i += extra + 1;
  }
  return clean;
}

template <typename Char>
size_t InputLength(const Char* text, int length) {
  if (length >= 0) return static_cast<size_t>(length);
  size_t count = 0;
  while (text[count] != 0) ++count;
  return count + 1;  // the terminator is converted too
}

template <typename String, typename Char>
int Deliver(const String& converted, Char* out, int capacity) {
  if (converted.size() > static_cast<size_t>(INT32_MAX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int needed = static_cast<int>(converted.size());
  if (capacity == 0) return needed;
  if (needed > capacity) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  for (int i = 0; i < needed; ++i) out[i] = static_cast<Char>(converted[static_cast<size_t>(i)]);
  return needed;
}

}  // namespace

int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR bytes,
                               int byteCapacity, LPCSTR defaultChar, BOOL* usedDefaultChar) {
  if (!IsUtf8CodePage(codePage) || wide == nullptr || wideLength == 0 || wideLength < -1 || byteCapacity < 0 ||
      (byteCapacity > 0 && bytes == nullptr) ||
      (codePage == CP_UTF8 && (defaultChar != nullptr || usedDefaultChar != nullptr))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (codePage == CP_UTF8 && (flags & ~WC_ERR_INVALID_CHARS) != 0) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  try {
    std::string converted;
    const bool clean = FromUtf16(wide, InputLength(wide, wideLength), converted);
    if (!clean && (flags & WC_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
    if (usedDefaultChar != nullptr) *usedDefaultChar = FALSE;
    return Deliver(converted, bytes, byteCapacity);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR bytes, int byteLength, LPWSTR wide,
                               int wideCapacity) {
  if (!IsUtf8CodePage(codePage) || bytes == nullptr || byteLength == 0 || byteLength < -1 || wideCapacity < 0 ||
      (wideCapacity > 0 && wide == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (codePage == CP_UTF8 && (flags & ~MB_ERR_INVALID_CHARS) != 0) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  try {
    std::u16string converted;
    const bool clean =
        FromUtf8(reinterpret_cast<const unsigned char*>(bytes), InputLength(bytes, byteLength), converted);
    if (!clean && (flags & MB_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
    return Deliver(converted, wide, wideCapacity);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}
