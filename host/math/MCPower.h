// Guarded powers, exponentials and products. Every operation returns a
// PowerStatus instead of overflowing or raising a floating-point fault, and
// writes its value through a reference: the value is MCMV::gMissingValue
// whenever the status is a failure, so callers may test either.
//
// Used per record by the design matrix (products of covariate powers), the
// link functions (mu^p, exp(eta)) and the families (mu^2, mu^p): no
// allocation, no exceptions.
#pragma once

namespace MCPower {

enum class PowerStatus {
  Ok = 0,           // the value is exact to rounding
  Underflow,        // the true value is below the smallest double; the value is 0 (signed)
  Overflow,         // the magnitude would exceed the largest double; value missing
  DomainError,      // negative base with non-integer exponent, 0 to a negative
                    // power, or a non-finite argument; value missing
  MissingArgument,  // an argument is the system-missing value; value missing
};

// True for Ok and Underflow: the value written is a usable double.
constexpr bool Succeeded(PowerStatus status) {
  return status == PowerStatus::Ok || status == PowerStatus::Underflow;
}

// result = base^exponent. 0^0 = 1; a negative base needs an integer exponent.
PowerStatus Power(double base, double exponent, double& result);

// result = e^x. x above log(DBL_MAX) (about 709.78) overflows; far negative x
// underflows to 0.
PowerStatus Exponent(double x, double& result);

// result = a * b with the overflow of the product reported, not produced.
PowerStatus Multiply(double a, double b, double& result);

// Relative comparison: |a - b| <= relTol * max(|a|, |b|), or a == b exactly
// (which covers two zeros and two equal missing values). Non-finite values are
// equal only when identical.
bool AlmostEqual(double a, double b, double relTol = 1e-12);

// True when x is a finite odd integer (..., -3, -1, 1, 3, ...). Used by the
// power link to take real odd roots of negative numbers.
bool IsOddInteger(double x);

} // namespace MCPower
