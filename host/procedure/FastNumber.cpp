#include "host/procedure/FastNumber.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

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
  if (body.empty() || !(IsDigit(body.front()) || body.front() == '.')) return NumberTextKind::NotANumber;

  const char* const first = text.data();
  const char* const last = first + text.size();
  const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ptr != last) return NumberTextKind::NotANumber;
  if (ec == std::errc()) return NumberTextKind::Number;
  if (ec != std::errc::result_out_of_range) return NumberTextKind::NotANumber;

  // Out of the double's range: a magnitude below the smallest denormal rounds
  // to (signed) zero, one above the largest double is refused. The wider
  // type tells which of the two it is.
  long double wide = 0.0L;
  const auto [wptr, wec] = std::from_chars(first, last, wide, std::chars_format::general);
  if (wptr != last || wec != std::errc()) return NumberTextKind::NotANumber;
  const double narrow = static_cast<double>(wide);
  if (!std::isfinite(narrow)) return NumberTextKind::NotANumber;
  value = narrow;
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
