#include "host/procedure/output/BpNumberStyle.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "host/math/MCMV.h"

namespace {

// "", "Inf", "-Inf", "NaN" for the values no style writes as a number; false
// for an ordinary finite value.
bool SpecialText(double value, std::string& out) {
  if (MCMV::IsMissing(value)) {
    out.clear();
    return true;
  }
  if (std::isnan(value)) {
    out = "NaN";
    return true;
  }
  if (std::isinf(value)) {
    out = value > 0 ? "Inf" : "-Inf";
    return true;
  }
  return false;
}

// Removes the sign of a text that shows zero ("-0.000" -> "0.000").
std::string Unsigned0(std::string text) {
  if (!text.empty() && text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

} // namespace

std::string BpFixedStyle::Format(double value) const {
  std::string out;
  if (SpecialText(value, out)) return out;
  if (value == 0.0) value = 0.0; // drops the sign of -0
  const double a = std::fabs(value);
  const bool vanishes = fDecimals >= 1 && a != 0.0 && a < 0.5 * std::pow(10.0, -fDecimals);
  if (vanishes || a >= 1e15) return fmt::format("{:.{}E}", value, std::max(fDecimals, 1));
  return Unsigned0(fmt::format("{:.{}f}", value, fDecimals));
}

std::string BpPercentStyle::Format(double value) const {
  std::string out;
  if (SpecialText(value, out)) return out;
  return fFixed.Format(value) + "%";
}

std::string BpSignificanceStyle::Format(double value) const {
  std::string out;
  if (SpecialText(value, out)) return out;
  const double smallest = std::pow(10.0, -fDecimals);
  if (fDecimals >= 1 && value < 0.5 * smallest && value >= 0.0) {
    return "<" + fmt::format("{:.{}f}", smallest, fDecimals);
  }
  return Unsigned0(fmt::format("{:.{}f}", value, fDecimals));
}

std::string BpWholeOrFixedStyle::Format(double value) const {
  std::string out;
  if (SpecialText(value, out)) return out;
  if (std::fabs(value) < 1e15 && value == std::trunc(value)) return Unsigned0(fmt::format("{:.0f}", value));
  return fFixed.Format(value);
}

std::string BpSignificantDigitsStyle::Format(double value) const {
  std::string out;
  if (SpecialText(value, out)) return out;
  if (value == 0.0) return "0";
  // The general form drops trailing zeros and switches to an exponent for
  // very large or small magnitudes; the exponent is written in capitals.
  std::string text = fmt::format("{:.{}G}", value, fDigits);
  return Unsigned0(text);
}

std::unique_ptr<IBpNumberStyle> MakeBpNumberStyle(BpFormatKind kind, int decimals) {
  const int d = std::clamp(decimals, 0, 16);
  switch (kind) {
    case BpFormatKind::Fixed: return std::make_unique<BpFixedStyle>(d);
    case BpFormatKind::Percent: return std::make_unique<BpPercentStyle>(d);
    case BpFormatKind::Significance: return std::make_unique<BpSignificanceStyle>(d);
    case BpFormatKind::WholeOrFixed: return std::make_unique<BpWholeOrFixedStyle>(d);
    case BpFormatKind::SignificantDigits: return std::make_unique<BpSignificantDigitsStyle>(std::max(d, 1));
  }
  return std::make_unique<BpFixedStyle>(d);
}
