/*
 * Checks that XmlTree links elements by index through firstChild and nextSibling, and that it
 * refuses text outside the small part of XML it reads.
 */
#include "faces/XmlTree.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The attribute holds a ">" inside quotes, which must not end the tag.
TEST(XmlTree, ReadsElementsTheirTextAndChildren) {
  const std::string text =
      "<?xml version=\"1.0\"?>\n<!-- a comment -->\n<doc kind=\"a > b\">\n  <a>1 2</a><b><_>x</_><_/><_>y</_></b>\n"
      "  <a>3</a>\n</doc>\n<!-- after -->\n";
  XmlTree tree;
  ASSERT_TRUE(tree.Parse(text));
  const int32_t doc = tree.Root();
  EXPECT_EQ(tree.At(doc).name, "doc");
  // The line breaks and blanks between the children do not count as text.
  EXPECT_EQ(tree.At(doc).text, "");
  const int32_t a = tree.Child(doc, "a");
  // Of the two children named "a" the first is found.
  EXPECT_EQ(tree.At(a).text, "1 2");
  EXPECT_EQ(tree.At(tree.At(a).nextSibling).name, "b");
  std::string items;
  for (int32_t item = tree.At(tree.Child(doc, "b")).firstChild; item >= 0; item = tree.At(item).nextSibling) {
    items += "[" + std::string(tree.At(item).text) + "]";
  }
  EXPECT_EQ(items, "[x][][y]");
  EXPECT_EQ(tree.Child(doc, "c"), -1);
  // Looking below a missing element gives -1 again, so lookups can be chained and checked once at
  // the end.
  EXPECT_EQ(tree.Child(-1, "a"), -1);
}

TEST(XmlTree, RefusesWhatIsNotWellFormedOrNotRead) {
  // Some of these are well-formed XML, such as the entity, the CDATA section and the DOCTYPE, but
  // are refused all the same.
  const char* texts[] = {
      "",
      "just text",
      "<a>",
      "<a></b>",
      "<a><b></a></b>",
      "<a>1</a><b>2</b>",
      "text<a/>",
      "<a>&amp;</a>",
      "<a><![CDATA[x]]></a>",
      "<!DOCTYPE a><a/>",
      "<a><!-- never closed </a>",
      "<a x=\"never closed></a>",
      "< a/>",
  };
  for (const char* text : texts) {
    XmlTree tree;
    EXPECT_FALSE(tree.Parse(text)) << text;
    EXPECT_EQ(tree.Root(), -1) << text;
  }
}

}  // namespace
