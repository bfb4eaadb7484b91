/*
 * Converts in two passes, the first only measuring so that the buffer fits exactly; a size of zero
 * or less gives empty text.
 */
#include "host/WideText.h"

#include "platform/TextConversion.h"

std::u16string ToWide(std::string_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::u16string wide(static_cast<std::size_t>(size > 0 ? size : 0), u'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), size);
  return wide;
}
