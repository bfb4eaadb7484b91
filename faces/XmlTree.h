// The elements of an XML text as a tree, for reading stored cascades: each element's name,
// the text inside it when it holds no element, and its children in order. Declarations,
// comments and attributes are skipped; entity references, CDATA sections and document
// types are not read (the text is then refused). The tree points into the text, which must
// outlive it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

class XmlTree {
 public:
  struct Element {
    std::string_view name;
    std::string_view text;  // empty when the element holds other elements
    int32_t firstChild = -1;
    int32_t lastChild = -1;
    int32_t nextSibling = -1;
  };

  // Reads the text; false, leaving no elements, when it is not well-formed or uses what is
  // not read.
  bool Parse(std::string_view text);

  // The document's one top-level element; the elements' indices.
  int32_t Root() const noexcept { return elements_.empty() ? -1 : 0; }
  const Element& At(int32_t element) const noexcept { return elements_[element]; }

  // The first child of the element with that name, or -1 (also for element -1).
  int32_t Child(int32_t element, std::string_view name) const noexcept;

 private:
  std::vector<Element> elements_;
};
