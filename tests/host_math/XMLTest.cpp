/*
 * Tests the XML element tree and its writers: the text FormatDouble gives for doubles, the byte
 * filtering of CleanText, and WriteTree/WriteTreeUTF8. The writers turn a tree built with Create,
 * AddChild, AddAttribute and SetText into a declared, escaped document, in UTF-8 or ISO-8859-1, on
 * a stream or in a file. Each written document is parsed back with pugixml to check values,
 * escaping, child order and encoding, and a failed write must return false.
 */
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "host/math/MCXMLElement.h"
#include "host/math/MCXMLWriter.h"

namespace {

using MCCommonXML::XMLElement;

// Each value, including the smallest subnormal and the largest double, must read back through
// strtod as the identical double; whole numbers carry no decimal point, and NaN and negative
// infinity are spelled NaN and -INF.
TEST(XML, DoublesRoundTripExactly) {
  const double values[] = {0.1, 1.0 / 3.0, -2.5e-300, 123456789.123456789, 5e-324,
                           std::numeric_limits<double>::max(), 0.0, 3.0};
  for (const double v : values) {
    const std::string text = XMLElement::FormatDouble(v);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
  }
  EXPECT_EQ(XMLElement::FormatDouble(3.0), "3");
  EXPECT_EQ(XMLElement::FormatDouble(0.1), "0.1");
  EXPECT_EQ(XMLElement::FormatDouble(std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(XMLElement::FormatDouble(-std::numeric_limits<double>::infinity()), "-INF");
}

TEST(XML, CleaningDropsForbiddenCharactersAndRepairsUtf8) {
  // Control byte 0x01 is dropped while the tab is kept; the NUL inside the three-byte string is
  // dropped as well.
  EXPECT_EQ(XMLElement::CleanText("a\x01" "b\tc"), "ab\tc");
  EXPECT_EQ(XMLElement::CleanText("caf\xC3\xA9"), "caf\xC3\xA9");
  // A byte that cannot be valid UTF-8 is swapped for one fixed three-byte sequence, and the
  // overlong pair yields two copies, one for each byte.
  EXPECT_EQ(XMLElement::CleanText("bad\xFFz"), "bad\xEF\xBF\xBDz");
  EXPECT_EQ(XMLElement::CleanText("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong '/'
  EXPECT_EQ(XMLElement::CleanText(std::string("x\0y", 3)), "xy");
}

// A tree with every character that needs escaping, written and parsed back.
TEST(XML, WrittenTreeParsesBackWithEscapedContent) {
  auto root = XMLElement::Create("PMML");
  root->AddAttribute("version", "4.3");
  XMLElement* header = root->AddChild("Header");
  header->AddAttribute("copyright", "A & B <\"quoted\"> 'single'\nline");
  // A second AddAttribute with the same name replaces the value, so the count stays 1 and the
  // parsed value is the later text.
  header->AddAttribute("copyright", "A & B <\"quoted\"> 'single'\nline two");  // replaces
  XMLElement* cell = root->AddChild("PCell");
  // 0.1 + 0.2 is not 0.3 as a double, so reading back its exact value checks that the attribute is
  // written at full precision.
  cell->AddAttribute("beta", 0.1 + 0.2);
  cell->AddAttribute("df", 1);
  cell->SetText("x < y && z > \"w\"");
  EXPECT_EQ(header->GetAttributes().size(), 1u);

  std::ostringstream out;
  ASSERT_TRUE(MCCommonXML::WriteTreeUTF8(*root, out));
  const std::string text = out.str();
  // rfind at position 0 succeeds only when the declaration starts the text.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << text;
  EXPECT_NE(text.find("&amp;"), std::string::npos);
  EXPECT_NE(text.find("&lt;"), std::string::npos);
  EXPECT_NE(text.find("&quot;"), std::string::npos);

  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(text.c_str()));
  const pugi::xml_node pmml = doc.child("PMML");
  EXPECT_STREQ(pmml.attribute("version").value(), "4.3");
  EXPECT_STREQ(pmml.child("Header").attribute("copyright").value(),
               "A & B <\"quoted\"> 'single'\nline two");
  EXPECT_EQ(std::stod(pmml.child("PCell").attribute("beta").value()), 0.1 + 0.2);
  EXPECT_STREQ(pmml.child("PCell").attribute("df").value(), "1");
  EXPECT_STREQ(pmml.child("PCell").child_value(), "x < y && z > \"w\"");
  EXPECT_EQ(pmml.child("PCell").previous_sibling(), pmml.child("Header"));  // order kept
}

TEST(XML, Latin1WriterRecodesAndDeclaresIt) {
  auto root = XMLElement::Create("Field");
  root->AddAttribute("name", "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC");  // "Größe €"
  std::ostringstream out;
  ASSERT_TRUE(MCCommonXML::WriteTree(*root, out));
  const std::string text = out.str();
  // WriteTree writes ISO-8859-1, so each two-byte UTF-8 letter must become one byte and the UTF-8
  // form must not appear.
  EXPECT_NE(text.find("encoding=\"ISO-8859-1\""), std::string::npos);
  EXPECT_NE(text.find("Gr\xF6\xDF" "e"), std::string::npos) << text;  // single bytes
  EXPECT_EQ(text.find("\xC3\xB6"), std::string::npos);
  pugi::xml_document doc;
  // pugixml converts back to UTF-8 from the declared encoding; only the first six bytes are
  // compared, so the way the euro sign is written is not fixed here.
  ASSERT_TRUE(doc.load_buffer(text.data(), text.size()));  // honours the declaration
  EXPECT_EQ(std::string(doc.child("Field").attribute("name").value()).substr(0, 6),
            "Gr\xC3\xB6\xC3\x9F");
}

TEST(XML, WritesFilesAndReportsFailure) {
  auto root = XMLElement::Create("Root");
  // Negative zero keeps its sign and is written as -0.
  root->AddChild("Child")->AddAttribute("v", -0.0);
  const std::string path = ::testing::TempDir() + "korvel_xml_test.xml";
  ASSERT_TRUE(MCCommonXML::WriteTreeUTF8(*root, path));
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(path.c_str()));
  EXPECT_STREQ(doc.child("Root").child("Child").attribute("v").value(), "-0");
  std::remove(path.c_str());
  // A path in a directory that does not exist and a stream already in a bad state both make the
  // writers return false.
  EXPECT_FALSE(MCCommonXML::WriteTree(*root, std::string("/nonexistent-dir/x.xml")));
  std::ostringstream bad;
  bad.setstate(std::ios::badbit);
  EXPECT_FALSE(MCCommonXML::WriteTreeUTF8(*root, bad));
}

} // namespace
