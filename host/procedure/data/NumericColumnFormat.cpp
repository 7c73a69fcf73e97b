#include "host/procedure/data/NumericColumnFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "host/math/MCMV.h"

namespace {

constexpr int kMaxDecimals = 16;
constexpr int kMinWidth = 8;
constexpr int kMaxWidth = 40;

// Digits before the decimal point of |value| (at least 1).
int IntegerDigits(double value) {
  const double magnitude = std::fabs(value);
  return magnitude < 10.0 ? 1 : static_cast<int>(std::floor(std::log10(magnitude))) + 1;
}

} // namespace

VEXA_Format NumericColumnFormat(std::span<const double> values) {
  int decimals = 0;
  int width = 0;
  std::array<char, 64> text{};
  for (const double value : values) {
    if (MCMV::IsMissing(value) || !std::isfinite(value)) continue;
    const int sign = value < 0.0 ? 1 : 0;
    if (value == std::floor(value)) {
      // Whole numbers are written without a decimal point.
      width = std::max(width, sign + IntegerDigits(value));
      continue;
    }
    int valueDecimals = kMaxDecimals;
    if (decimals < kMaxDecimals) {
      // The shortest fixed-point text that reads back as the value; a value
      // that needs more than the buffer holds needs more than 16 decimals.
      const auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
      if (ec == std::errc()) {
        const char* point = std::find(text.data(), end, '.');
        valueDecimals = point == end ? 0 : std::min(static_cast<int>(end - point - 1), kMaxDecimals);
      }
    }
    decimals = std::max(decimals, valueDecimals);
    width = std::max(width, sign + IntegerDigits(value) + 1 + valueDecimals);
  }
  width = std::clamp(width, kMinWidth, kMaxWidth);
  width = std::max(width, decimals + 2);
  return VEXA_Format{VEXA_FormatType::F, width, decimals};
}
