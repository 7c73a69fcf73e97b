// How a number is written in the text and HTML renderings of a table. The
// machine-readable rendering always carries the full double; these styles
// decide only what a reader sees.
//
// Contract of every style: Format(x) is the display text of x with the
// style's number of decimals d. The system-missing value gives "" (an empty
// cell). Infinities and NaN give "Inf", "-Inf" and "NaN". Zero never shows a
// sign. Numbers are written with a leading zero ("0.250") and without digit
// grouping, independent of the locale.
#pragma once

#include <memory>
#include <string>

enum class BpFormatKind {
  Fixed,             // d decimals
  Percent,           // d decimals and "%"; the value is already a percentage
  Significance,      // a p-value with d decimals, small values as "<0.001"
  WholeOrFixed,      // whole numbers without decimals, others with d decimals
  SignificantDigits, // d significant digits
};

class IBpNumberStyle {
 public:
  virtual ~IBpNumberStyle() = default;
  virtual std::string Format(double value) const = 0;
};

// Fixed: x rounded to d decimals. A nonzero x that would show as zero
// (|x| < 0.5 * 10^-d, d >= 1) or that needs more than 15 integer digits is
// written in exponent form with d decimals ("1.234E-05"), so no estimate
// disappears into "0.000".
class BpFixedStyle final : public IBpNumberStyle {
 public:
  explicit BpFixedStyle(int decimals) : fDecimals(decimals) {}
  std::string Format(double value) const override;

 private:
  int fDecimals;
};

// Percent: Fixed(d) followed by "%": 37.5 -> "37.5%".
class BpPercentStyle final : public IBpNumberStyle {
 public:
  explicit BpPercentStyle(int decimals) : fFixed(decimals) {}
  std::string Format(double value) const override;

 private:
  BpFixedStyle fFixed;
};

// Significance: p in [0, 1] with d decimals; p < 0.5 * 10^-d (including an
// underflow to 0) reads "<0.001" for d = 3, never "0.000".
class BpSignificanceStyle final : public IBpNumberStyle {
 public:
  explicit BpSignificanceStyle(int decimals) : fDecimals(decimals) {}
  std::string Format(double value) const override;

 private:
  int fDecimals;
};

// WholeOrFixed: an integral x (|x| < 1e15) as an integer ("12"), any other x
// as Fixed(d) ("12.500"): counts stay counts, coefficients keep decimals.
class BpWholeOrFixedStyle final : public IBpNumberStyle {
 public:
  explicit BpWholeOrFixedStyle(int decimals) : fFixed(decimals) {}
  std::string Format(double value) const override;

 private:
  BpFixedStyle fFixed;
};

// SignificantDigits: x with d significant digits, trailing zeros dropped
// (0.05 -> "0.05", 123456 -> "1.23E+05" for d = 3).
class BpSignificantDigitsStyle final : public IBpNumberStyle {
 public:
  explicit BpSignificantDigitsStyle(int digits) : fDigits(digits) {}
  std::string Format(double value) const override;

 private:
  int fDigits;
};

// The style of a kind; decimals are clamped to 0..16 (1..17 digits).
std::unique_ptr<IBpNumberStyle> MakeBpNumberStyle(BpFormatKind kind, int decimals);
