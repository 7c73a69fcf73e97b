// Display widths of texts for the text tables: wide East Asian characters
// take two columns, combining marks none; checked on known texts and, code
// point by code point, against the C library's wcwidth() in a UTF-8 locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <string>

#include "host/procedure/output/DisplayWidth.h"

namespace {

TEST(DisplayWidth, KnownTexts) {
  struct Case {
    const char* fText;
    int fWidth;
  };
  for (const Case& c : {
           Case{"", 0},
           Case{"Age group", 9},
           Case{"Z\xC3\xBCrich", 6},                             // precomposed ü
           Case{"Zu\xCC\x88rich", 6},                            // u + combining diaeresis
           Case{"\xE6\x9D\xB1\xE4\xBA\xAC", 4},                  // 東京
           Case{"\xED\x95\x9C\xEA\xB5\xAD", 4},                  // 한국 (Hangul syllables)
           Case{"\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB", 2},      // 한 as conjoining jamo: the medial and final add nothing
           Case{"\xEF\xBC\xA1\xEF\xBC\xA2", 4},                  // fullwidth ＡＢ
           Case{"\xEF\xBD\xB1", 1},                              // halfwidth katakana ｱ
           Case{"a\xE2\x80\x8B" "b", 2},                         // zero-width space
           Case{"\xF0\x9F\x98\x80", 2},                          // an emoji (outside the BMP)
           Case{"\xF0\xA0\x80\x80", 2},                          // a CJK ideograph of plane 2
           Case{"\xC3", 1},                                      // a cut sequence: one column per byte
           Case{"\xFF\xFE", 2},
       }) {
    EXPECT_EQ(TextDisplayWidth(c.fText), c.fWidth) << c.fText;
  }
}

// Every code point the C library knows (wcwidth >= 0) has the width it gives;
// the unassigned ones it refuses take the width of their block.
TEST(DisplayWidth, AgreesWithTheCLibrary) {
  const char* const previous = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = previous != nullptr ? previous : "C";
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  int compared = 0;
  for (char32_t c = 0x20; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const int expected = ::wcwidth(static_cast<wchar_t>(c));
    if (expected < 0) continue;
    ++compared;
    ASSERT_EQ(CodePointDisplayWidth(c), expected) << std::hex << static_cast<unsigned>(c);
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  EXPECT_GT(compared, 100000);
}

} // namespace
