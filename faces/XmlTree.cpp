/*
 * Builds a flat, index-linked element tree in one forward pass over an XML text. Parse keeps a
 * stack of open elements, appends each new element to the vector and links it to the innermost
 * open one; Child then walks those links. Names and texts are views into the source, so nothing is
 * copied or unescaped. Any refusal empties the tree, after which Root gives -1.
 */
#include "faces/XmlTree.h"

namespace {

bool IsSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsNameChar(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == ':' || c == '-' || c == '.';
}

// True for an empty view too, so adjacent tags and a plain closing tag pass.
bool AllSpace(std::string_view text) noexcept {
  for (const char c : text) {
    if (!IsSpace(c)) return false;
  }
  return true;
}

}  // namespace

bool XmlTree::Parse(std::string_view text) {
  elements_.clear();
  std::vector<int32_t> open;                 // the elements not yet closed, innermost last
  std::vector<std::size_t> contentStart;     // where each open element's content begins
  std::size_t at = 0;
  const auto fail = [this] {
    elements_.clear();
    return false;
  };
  // Each pass takes the text up to the next '<' and then one whole tag, comment or declaration.
  while (at < text.size()) {
    const std::size_t tag = text.find('<', at);
    const std::string_view between = text.substr(at, tag == std::string_view::npos ? std::string_view::npos : tag - at);
    // Only text between tags is tested; attribute values are skipped unread.
    if (between.find('&') != std::string_view::npos) return fail();
    // Text belongs to an element; outside the document element only space may stand.
    if (open.empty() && !AllSpace(between)) return fail();
    // No tag is left; the check after the loop decides whether the document was complete.
    if (tag == std::string_view::npos) break;
    const std::string_view rest = text.substr(tag);
    if (rest.substr(0, 4) == "<!--" || rest.substr(0, 2) == "<?") {
      const std::string_view end = rest[1] == '!' ? "-->" : "?>";
      const std::size_t close = text.find(end, tag + 2);
      if (close == std::string_view::npos) return fail();
      at = close + end.size();
      continue;
    }
    // Comments were handled above, so this refuses CDATA sections and document types.
    if (rest.substr(0, 2) == "<!") return fail();
    const bool closing = rest.substr(0, 2) == "</";
    std::size_t name = tag + (closing ? 2 : 1);
    std::size_t nameEnd = name;
    while (nameEnd < text.size() && IsNameChar(text[nameEnd])) ++nameEnd;
    if (nameEnd == name) return fail();
    const std::string_view elementName = text.substr(name, nameEnd - name);
    // The rest of the tag: attributes, whose quoted values may hold '>'.
    std::size_t end = nameEnd;
    // Holds the quote character that opened the value, or 0 outside one. In a="x>'y" neither the
    // '>' nor the single quote ends anything.
    char quote = 0;
    while (end < text.size() && (quote != 0 || text[end] != '>')) {
      if (quote != 0 && text[end] == quote) {
        quote = 0;
      } else if (quote == 0 && (text[end] == '"' || text[end] == '\'')) {
        quote = text[end];
      }
      ++end;
    }
    if (end >= text.size()) return fail();
    const bool empty = !closing && text[end - 1] == '/';
    at = end + 1;
    if (closing) {
      // A closing tag must name the innermost open element and may hold only space after the name:
      // </a > passes, </a b> does not.
      if (open.empty() || elements_[open.back()].name != elementName || !AllSpace(text.substr(nameEnd, end - nameEnd))) {
        return fail();
      }
      Element& element = elements_[open.back()];
      // The text is untrimmed. An element with children keeps an empty text, whatever stands
      // between them.
      if (element.firstChild < 0) element.text = text.substr(contentStart.back(), tag - contentStart.back());
      open.pop_back();
      contentStart.pop_back();
      continue;
    }
    if (open.empty() && !elements_.empty()) return fail();  // a second document element
    // Indices follow the order of the start tags, so the document element is 0, as Root assumes.
    const int32_t index = static_cast<int32_t>(elements_.size());
    elements_.push_back({elementName, {}, -1, -1, -1});
    if (!open.empty()) {
      // The reference is taken after push_back, which may move the elements.
      Element& parent = elements_[open.back()];
      if (parent.lastChild < 0) {
        parent.firstChild = index;
      } else {
        // lastChild makes appending cheap. For <a><b>1</b><b>2</b></a>, a is 0 with firstChild 1
        // and lastChild 2, and element 1 has nextSibling 2.
        elements_[parent.lastChild].nextSibling = index;
      }
      parent.lastChild = index;
    }
    // An element such as <a/> gets no closing tag, so it never goes on the stack.
    if (!empty) {
      open.push_back(index);
      contentStart.push_back(at);
    }
  }
  if (!open.empty() || elements_.empty()) return fail();
  return true;
}

int32_t XmlTree::Child(int32_t element, std::string_view name) const noexcept {
  // Passing -1 through lets lookups be nested, with a single check on the final result.
  if (element < 0) return -1;
  for (int32_t child = elements_[element].firstChild; child >= 0; child = elements_[child].nextSibling) {
    if (elements_[child].name == name) return child;
  }
  return -1;
}
