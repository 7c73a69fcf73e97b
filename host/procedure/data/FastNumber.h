// Numbers as data-file text. Reading accepts a plain decimal number with an
// optional sign, decimal point and exponent ("12", "-0.5", ".5", "+3",
// "1.5e-8", "2E10"), with blanks or tabs around it ignored. A data value must
// be a finite number, so the rest is refused, in three kinds that a reader
// may report differently: a number whose magnitude is beyond the largest
// double ("1e400"), the spellings of the floating-point special values
// ("inf", "-Inf", "Infinity", "nan", "NaN", any letter case, with a sign),
// and everything else (hexadecimal forms, thousands separators, words). A
// number below the smallest denormal reads as zero. Parsing is exact
// (correctly rounded) and allocates nothing.
//
// Writing gives the shortest decimal text that reads back as the identical
// double ("0.1", "1e+20", "-0", "0.30000000000000004"), so a value written
// and read again keeps every bit.
#pragma once

#include <string>
#include <string_view>

enum class NumberTextKind {
  Empty,      // nothing but blanks: a missing value
  Number,     // a finite number, stored in the out-parameter
  OutOfRange, // a number written correctly, but beyond the largest double
  NonFinite,  // an infinity or not-a-number spelling
  NotANumber, // anything else
};

NumberTextKind ParseNumberText(std::string_view text, double& value);

// Room enough for any double written by FormatNumberText.
inline constexpr int kMaxNumberTextLength = 32;

// Writes the shortest round-trip text of a finite `value` into `buffer` (at
// least kMaxNumberTextLength bytes) and returns its length.
int FormatNumberText(double value, char* buffer);

std::string NumberText(double value);
