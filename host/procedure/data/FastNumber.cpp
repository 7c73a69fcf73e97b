#include "host/procedure/data/FastNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "inf", "infinity", "nan" or "nan(chars)" in any letter case (the sign
// already taken off): the forms from_chars reads as special values.
bool IsSpecialValueSpelling(std::string_view body) {
  if (body.empty() || !(body.front() == 'i' || body.front() == 'I' || body.front() == 'n' || body.front() == 'N'))
    return false;
  double special = 0.0;
  const auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), special, std::chars_format::general);
  return ec == std::errc() && ptr == body.data() + body.size() && !std::isfinite(special);
}

// The decimal exponent of the leading significant digit of a number that
// from_chars has read whole (so its form is right): 2 for "123.4", -3 for
// "0.00123", 400 for "1e400". The written exponent saturates, so that a
// thousand-digit exponent neither overflows nor loses its sign.
long long DecimalMagnitude(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  std::size_t i = 0;
  long long integerDigits = 0;
  long long leading = 0;   // position of the first nonzero digit, counted in the mantissa
  bool found = false;
  for (; i < text.size() && IsDigit(text[i]); ++i, ++integerDigits) {
    if (!found && text[i] != '0') {
      found = true;
      leading = integerDigits;
    }
  }
  long long magnitude = found ? integerDigits - leading - 1 : 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (long long k = 1; i < text.size() && IsDigit(text[i]); ++i, ++k) {
      if (!found && text[i] != '0') {
        found = true;
        magnitude = -k;
      }
    }
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long exponent = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) exponent = std::min(exponent * 10 + (text[i] - '0'), 1000000000LL);
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude;
}

} // namespace

NumberTextKind ParseNumberText(std::string_view text, double& value) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return NumberTextKind::Empty;

  // from_chars takes no '+', and would take "inf", "nan" and "infinity":
  // the text after the sign must begin with a digit or the decimal point.
  std::string_view body = text;
  if (body.front() == '+') {
    body.remove_prefix(1);
    text = body;
  } else if (body.front() == '-') {
    body.remove_prefix(1);
  }
  if (body.empty() || !(IsDigit(body.front()) || body.front() == '.'))
    return IsSpecialValueSpelling(body) ? NumberTextKind::NonFinite : NumberTextKind::NotANumber;

  const char* const first = text.data();
  const char* const last = first + text.size();
  const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ptr != last) return NumberTextKind::NotANumber;
  if (ec == std::errc()) return NumberTextKind::Number;
  if (ec != std::errc::result_out_of_range) return NumberTextKind::NotANumber;

  // Out of the double's range: a magnitude below the smallest denormal rounds
  // to (signed) zero, one above the largest double is refused. The wider
  // type reads the text again, correctly rounded near the double's limits;
  // beyond its own range the decimal exponent tells which end it is.
  long double wide = 0.0L;
  const auto [wptr, wec] = std::from_chars(first, last, wide, std::chars_format::general);
  if (wptr == last && wec == std::errc()) {
    const double narrow = static_cast<double>(wide);
    if (!std::isfinite(narrow)) return NumberTextKind::OutOfRange;
    value = narrow;
    return NumberTextKind::Number;
  }
  if (DecimalMagnitude(text) > 0) return NumberTextKind::OutOfRange;
  value = text.front() == '-' ? -0.0 : 0.0;
  return NumberTextKind::Number;
}

int FormatNumberText(double value, char* buffer) {
  const auto [ptr, ec] = std::to_chars(buffer, buffer + kMaxNumberTextLength, value);
  return ec == std::errc() ? static_cast<int>(ptr - buffer) : 0;
}

std::string NumberText(double value) {
  char buffer[kMaxNumberTextLength];
  return std::string(buffer, static_cast<std::size_t>(FormatNumberText(value, buffer)));
}
