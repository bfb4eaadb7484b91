/*
 * Checks the conversions between UTF-16 and UTF-8 in both directions: the returned counts, the
 * exact buffer limits and the treatment of malformed text. By default bad input is replaced with
 * U+FFFD, while the strict flags make the call return 0 and set the last error.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/TextConversion.h"

namespace {

TEST(WideCharToMultiByte, FailsWhenTheResultAndItsTerminatorDoNotFit) {
  char buffer[260];
  // With the terminator, 259 letters fill the 260 bytes exactly, and 260 letters need one more
  // than there is.
  for (const int length : {259, 260}) {
    const std::u16string path(static_cast<size_t>(length), u'a');
    SetLastError(0);
    const int written = WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, buffer, sizeof buffer, nullptr, nullptr);
    if (length == 259) {
      EXPECT_EQ(written, 260);
      EXPECT_EQ(buffer[259], '\0');
    } else {
      EXPECT_EQ(written, 0);
      EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    }
  }
  // Size 0 asks for the size; an explicit length converts no terminator.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"h\u00e9\U0001F600", -1, nullptr, 0, nullptr, nullptr), 8);
  // Three bytes are enough here because no terminator is written.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"abc", 3, buffer, 3, nullptr, nullptr), 3);
}

TEST(TextConversion, RoundTripsUtf8AndReplacesOrRefusesMalformedInput) {
  const std::u16string wide = u"caf\u00e9 \U0001F600 /tmp/clip.avi";
  char bytes[64];
  const int byteCount = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, bytes, sizeof bytes, nullptr, nullptr);
  ASSERT_GT(byteCount, 0);
  EXPECT_EQ(std::string(bytes), "caf\xC3\xA9 \xF0\x9F\x98\x80 /tmp/clip.avi");
  WCHAR back[64];
  // The count is in UTF-16 units, so the emoji counts as two, plus one for the terminator.
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, bytes, -1, back, 64), static_cast<int>(wide.size() + 1));
  EXPECT_EQ(std::u16string(back), wide);

  const char16_t loneSurrogate[] = {u'a', 0xD800, u'b', 0};
  // One byte for "a", three for the replacement character, one for "b" and the terminator make 6.
  ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, loneSurrogate, -1, bytes, sizeof bytes, nullptr, nullptr), 6);
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // escape.
  EXPECT_EQ(std::string(bytes), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, loneSurrogate, -1, bytes, sizeof bytes, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);

  // In turn: an overlong form, an encoded surrogate, a code point above U+10FFFF and a sequence
  // cut short.
  for (const char* malformed : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"}) {
    SCOPED_TRACE(malformed);
    EXPECT_GT(MultiByteToWideChar(CP_UTF8, 0, malformed, -1, back, 64), 0);
    EXPECT_EQ(back[0], 0xFFFD);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, malformed, -1, back, 64), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  }
  WCHAR small[3];
  // Three letters and the terminator need four units.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, small, 3), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

}  // namespace
