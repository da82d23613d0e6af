/*
 * Reads XML property lists into a tree of values and checks what the tree holds and which
 * documents are refused. The first test walks one document through the member lookups, and the
 * second only asks that a result is absent.
 */
#include "platform/plist_read.hpp"

#include <gtest/gtest.h>
#include <string>

namespace vantel::platform {
namespace {

TEST(ReadXmlPlist, ReadsTheSystemToolsForm) {
  const std::string document =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n<dict>\n"
      "\t<!-- a comment -->\n"
      "\t<key>name</key>\n\t<string>a &amp; b &#233; &#x1F600; &quot;&apos;</string>\n"
      "\t<key>empty</key>\n\t<string/>\n"
      "\t<key>raw line</key>\n\t<string>one\ntwo</string>\n"
      "\t<key>list</key>\n\t<array>\n\t\t<integer>7</integer>\n\t\t<true/>\n\t\t<false></false>\n"
      "\t\t<dict/>\n\t\t<array></array>\n\t\t<data>AAEC</data>\n\t</array>\n"
      "\t<key>name</key>\n\t<string>second</string>\n"
      "</dict>\n</plist>\n";
  auto value = read_xml_plist(document);
  ASSERT_TRUE(value) << value.error();
  ASSERT_EQ(value->kind, PlistValue::Kind::dict);
  ASSERT_NE(value->string_member("name"), nullptr);
  // Named, decimal and hexadecimal references are all decoded to UTF-8: &#233; becomes C3 A9 and
  // &#x1F600; becomes F0 9F 98 80. With a repeated key, lookup returns the earlier value, not
  // "second".
  EXPECT_EQ(*value->string_member("name"), "a & b \xC3\xA9 \xF0\x9F\x98\x80 \"'") << "the first of two members";
  EXPECT_EQ(*value->string_member("empty"), "");
  EXPECT_EQ(*value->string_member("raw line"), "one\ntwo");
  const PlistValue* list = value->member("list");
  ASSERT_NE(list, nullptr);
  // The line breaks and tabs between elements add no values, and the empty <dict/> and
  // <array></array> count as one each.
  ASSERT_EQ(list->values.size(), 6u);
  // Integers and booleans keep their text form here; the number is not converted.
  EXPECT_EQ(list->values[0].text, "7");
  EXPECT_EQ(list->values[1].text, "true");
  EXPECT_EQ(list->values[3].kind, PlistValue::Kind::dict);
  EXPECT_EQ(list->values[4].kind, PlistValue::Kind::array);
  // Null answers both a missing key and a member of another kind, so a caller must test the
  // pointer before using it.
  EXPECT_EQ(value->string_member("list"), nullptr) << "not a string";
  EXPECT_EQ(value->member("absent"), nullptr);
}

TEST(ReadXmlPlist, RefusesMalformedDocuments) {
  // One hundred nested arrays, properly closed, so only the depth can be the reason for refusal.
  const std::string deep = [] {
    std::string text = "<plist>";
    for (int i = 0; i < 100; ++i) text += "<array>";
    for (int i = 0; i < 100; ++i) text += "</array>";
    return text + "</plist>";
  }();
  // Besides broken markup, this covers character references that name no usable character: zero,
  // the surrogate D800 and 110000, one past the last code point. A second root or any text after
  // </plist> is refused too.
  const std::string cases[] = {
      "",
      "<plist>",
      "<plist><string>x</string>",
      "<plist><string>x</strin></plist>",
      "<plist><dict><string>no key</string></dict></plist>",
      "<plist><dict><key>k</key></dict></plist>",
      "<plist><array><unknown/></array></plist>",
      "<plist><string>a<b/></string></plist>",
      "<plist><string>&bogus;</string></plist>",
      "<plist><string>&#0;</string></plist>",
      "<plist><string>&#xD800;</string></plist>",
      "<plist><string>&#x110000;</string></plist>",
      "<plist><string>&amp</string></plist>",
      "<plist><true>x</true></plist>",
      "<plist><string>x</string></plist><plist/>",
      "<plist><string>x</string></plist>tail",
      deep,
  };
  for (const auto& document : cases) {
    // The nested document is over 1500 characters long, so the message shows only its start.
    EXPECT_FALSE(read_xml_plist(document)) << "case: " << document.substr(0, 80);
  }
}

}  // namespace
}  // namespace vantel::platform
