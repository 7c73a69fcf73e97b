// Numbers and text of data files: the number parser's accepted and refused
// forms (out of range, special values, other text), exactness, the shortest round-trip writer, and UTF-8 validation.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "host/procedure/data/FastNumber.h"
#include "host/procedure/data/Utf8Check.h"

namespace {

// Copies the double's bytes into an integer so that comparisons are exact to the bit. This tells
// -0.0 from 0.0, which a plain comparison of doubles treats as equal.
std::uint64_t Bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

struct NumberCase {
  std::string fText;
  NumberTextKind fKind;
  // Compared only when fKind is Number; the other rows leave it 0.
  double fValue; // for Number
};

class NumberTextForm : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberTextForm, ParsesOrRefuses) {
  const NumberCase& c = GetParam();
  // Starts at an arbitrary value; for kinds other than Number the test does not look at what the
  // parser left in it.
  double value = 12345.0;
  EXPECT_EQ(ParseNumberText(c.fText, value), c.fKind) << '"' << c.fText << '"';
  // Only a Number result is compared, and bit for bit, so "-0" and "-1e-400" must give negative
  // zero while "1e-400" gives positive zero.
  if (c.fKind == NumberTextKind::Number) {
    EXPECT_EQ(Bits(value), Bits(c.fValue)) << '"' << c.fText << '"';
  }
}

// The rows run from plain, blank-padded and signed forms to the extremes DBL_MIN, the smallest
// denormal and DBL_MAX. Underflow yields a signed zero while overflow yields OutOfRange, even when
// the exponent does not fit a 64-bit integer or the mantissa has 5000 digits. Blank text gives
// Empty, and infinity and NaN spellings give NonFinite. Anything else gives NotANumber, including
// hexadecimal, a decimal comma, inner blanks, an incomplete exponent, doubled signs and trailing
// letters.
INSTANTIATE_TEST_SUITE_P(
    Forms, NumberTextForm,
    ::testing::Values(NumberCase{"12", NumberTextKind::Number, 12.0},
                      NumberCase{" -0.5\t", NumberTextKind::Number, -0.5},
                      NumberCase{".5", NumberTextKind::Number, 0.5}, NumberCase{"5.", NumberTextKind::Number, 5.0},
                      NumberCase{"+3", NumberTextKind::Number, 3.0}, NumberCase{"-.25", NumberTextKind::Number, -0.25},
                      NumberCase{"1.5e-8", NumberTextKind::Number, 1.5e-8},
                      NumberCase{"2E10", NumberTextKind::Number, 2e10},
                      NumberCase{"0.1", NumberTextKind::Number, 0.1},
                      NumberCase{"-0", NumberTextKind::Number, -0.0},
                      NumberCase{"2.2250738585072014e-308", NumberTextKind::Number, DBL_MIN},
                      NumberCase{"4.9e-324", NumberTextKind::Number, 4.9e-324},
                      NumberCase{"1.7976931348623157e308", NumberTextKind::Number, DBL_MAX},
                      // below the smallest denormal: a signed zero; beyond the largest double: refused
                      NumberCase{"1e-400", NumberTextKind::Number, 0.0},
                      NumberCase{"-1e-400", NumberTextKind::Number, -0.0},
                      NumberCase{"1e400", NumberTextKind::OutOfRange, 0},
                      NumberCase{"-1e400", NumberTextKind::OutOfRange, 0},
                      NumberCase{"1.8e308", NumberTextKind::OutOfRange, 0},
                      // beyond the wider type too: the decimal exponent decides
                      NumberCase{"1e5000", NumberTextKind::OutOfRange, 0},
                      NumberCase{"1" + std::string(5000, '0'), NumberTextKind::OutOfRange, 0},
                      NumberCase{"-0.001e99999999999999999999", NumberTextKind::OutOfRange, 0},
                      NumberCase{"1e-5000", NumberTextKind::Number, 0.0},
                      NumberCase{"-0." + std::string(5000, '0') + "1", NumberTextKind::Number, -0.0},
                      NumberCase{"1000e-99999999999999999999", NumberTextKind::Number, 0.0},
                      NumberCase{"", NumberTextKind::Empty, 0}, NumberCase{" \t ", NumberTextKind::Empty, 0},
                      NumberCase{"inf", NumberTextKind::NonFinite, 0},
                      NumberCase{"-inf", NumberTextKind::NonFinite, 0},
                      NumberCase{"+Inf", NumberTextKind::NonFinite, 0},
                      NumberCase{"Infinity", NumberTextKind::NonFinite, 0},
                      NumberCase{"nan", NumberTextKind::NonFinite, 0},
                      NumberCase{"-NaN", NumberTextKind::NonFinite, 0},
                      NumberCase{"nan(12)", NumberTextKind::NonFinite, 0},
                      NumberCase{"infx", NumberTextKind::NotANumber, 0},
                      NumberCase{"in", NumberTextKind::NotANumber, 0},
                      NumberCase{"NA", NumberTextKind::NotANumber, 0},
                      NumberCase{"0x10", NumberTextKind::NotANumber, 0},
                      NumberCase{"1,5", NumberTextKind::NotANumber, 0},
                      NumberCase{"1 2", NumberTextKind::NotANumber, 0},
                      NumberCase{"1e", NumberTextKind::NotANumber, 0},
                      NumberCase{"e5", NumberTextKind::NotANumber, 0},
                      NumberCase{"--1", NumberTextKind::NotANumber, 0},
                      NumberCase{"+-1", NumberTextKind::NotANumber, 0},
                      NumberCase{"-", NumberTextKind::NotANumber, 0}, NumberCase{"+", NumberTextKind::NotANumber, 0},
                      NumberCase{".", NumberTextKind::NotANumber, 0},
                      NumberCase{"12abc", NumberTextKind::NotANumber, 0}));

// Fixed cases come first: shortest digits for 0.1, no fraction for 95, exponent form for 1e20, the
// sign of negative zero kept, and 17 significant digits where 0.1 + 0.2 needs them.
TEST(NumberText, ShortestTextReadsBackBitForBit) {
  EXPECT_EQ(NumberText(0.1), "0.1");
  EXPECT_EQ(NumberText(95.0), "95");
  EXPECT_EQ(NumberText(1e20), "1e+20");
  EXPECT_EQ(NumberText(-0.0), "-0");
  EXPECT_EQ(NumberText(0.1 + 0.2), "0.30000000000000004");

  // The fixed seed makes the run repeatable. Drawing raw 64-bit patterns reaches denormals,
  // negatives and extreme exponents as often as ordinary values.
  std::mt19937_64 random(20240611);
  int checked = 0;
  for (int i = 0; i < 200000; ++i) {
    std::uint64_t bits = random();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    // Patterns whose exponent bits are all ones are NaN or infinity, about 1 in 2048 of them, so
    // roughly 98 of the 200000 are skipped. That comfortably leaves more than the 190000 that the
    // check below asks for.
    if (!std::isfinite(x)) continue;
    char buffer[kMaxNumberTextLength];
    // Only the first n characters are used, through a string_view of length n, so the test does
    // not rely on a terminator in the buffer.
    const int n = FormatNumberText(x, buffer);
    ASSERT_GT(n, 0);
    double back = 0.0;
    ASSERT_EQ(ParseNumberText(std::string_view(buffer, static_cast<std::size_t>(n)), back), NumberTextKind::Number);
    // The round trip must restore the exact bit pattern, and a failure prints the text that did
    // not read back.
    ASSERT_EQ(Bits(back), bits) << std::string(buffer, static_cast<std::size_t>(n));
    ++checked;
  }
  EXPECT_GT(checked, 190000);
}

struct Utf8Case {
  std::string fText;
  // The byte offset of the first invalid byte from the start of the text.
  std::size_t fBad; // npos: valid
};

class Utf8Validation : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Validation, FindsTheFirstBadByte) { EXPECT_EQ(FindInvalidUtf8(GetParam().fText), GetParam().fBad); }

constexpr std::size_t kValid = std::string_view::npos;

// For a bad multi-byte sequence the expected offset is that of its lead byte, even when the fault
// appears in a later byte (truncated, overlong, surrogate or too-large forms). A stray
// continuation byte or a bad lone byte reports its own offset. The case with eight ASCII bytes
// first checks the offset right after a full eight-byte block.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8Validation,
    ::testing::Values(Utf8Case{"", kValid}, Utf8Case{"plain ASCII text, longer than eight", kValid},
                      Utf8Case{"Z\xC3\xBCrich", kValid},                  // u-umlaut
                      Utf8Case{"\xE2\x82\xAC 5", kValid},                 // euro sign
                      Utf8Case{"\xF0\x9F\x98\x80", kValid},               // U+1F600
                      Utf8Case{"\xF4\x8F\xBF\xBF", kValid},               // U+10FFFF
                      Utf8Case{"12345678\xFF", 8},                        // after an eight-byte ASCII block
                      Utf8Case{"abc\x80", 3},                             // lone continuation byte
                      Utf8Case{"\xC3", 0},                                // truncated at the end
                      Utf8Case{"\xE2\x82", 0},                            // truncated three-byte form
                      Utf8Case{"\xE2\x82x", 0},                           // continuation missing
                      Utf8Case{"ab\xC0\xAF", 2},                          // overlong '/'
                      Utf8Case{"\xE0\x80\xAF", 0},                        // overlong three-byte form
                      Utf8Case{"\xF0\x80\x80\xAF", 0},                    // overlong four-byte form
                      Utf8Case{"\xED\xA0\x80", 0},                        // surrogate U+D800
                      Utf8Case{"\xF4\x90\x80\x80", 0},                    // above U+10FFFF
                      Utf8Case{"\xF5\x80\x80\x80", 0}));                  // invalid lead byte

} // namespace
