#include "host/math/MCPower.h"

#include <cmath>

#include "host/math/MCMV.h"

namespace MCPower {

namespace {

bool IsInteger(double x) { return std::isfinite(x) && std::trunc(x) == x; }

// Writes the missing value and passes the failure status through.
PowerStatus Fail(PowerStatus status, double& result) {
  result = MCMV::gMissingValue;
  return status;
}

// Classifies a finite-argument result: inf means overflow, 0 from nonzero
// inputs means underflow. A finite result equal to the missing value itself
// (the most negative double) cannot be told apart from missing, so it counts
// as overflow.
PowerStatus Classify(double value, bool exactZero, double& result) {
  if (std::isinf(value) || std::isnan(value) || MCMV::IsMissing(value)) {
    return Fail(PowerStatus::Overflow, result);
  }
  result = value;
  if (value == 0.0 && !exactZero) return PowerStatus::Underflow;
  return PowerStatus::Ok;
}

} // namespace

PowerStatus Power(double base, double exponent, double& result) {
  if (MCMV::IsMissing(base) || MCMV::IsMissing(exponent)) {
    return Fail(PowerStatus::MissingArgument, result);
  }
  if (!std::isfinite(base) || !std::isfinite(exponent)) {
    return Fail(PowerStatus::DomainError, result);
  }
  if (exponent == 0.0) {
    result = 1.0;
    return PowerStatus::Ok;
  }
  if (base == 0.0) {
    if (exponent < 0.0) return Fail(PowerStatus::DomainError, result);
    result = 0.0;
    return PowerStatus::Ok;
  }
  // The small integer powers the link and variance functions ask for per
  // record (mu^2, mu^-2, ...) by products: within two units in the last place
  // of pow's value, at a fraction of its cost. A negative power multiplies
  // the reciprocal, so that overflow and underflow fall where pow's do.
  if (exponent >= -3.0 && exponent <= 3.0 && std::trunc(exponent) == exponent) {
    const double b = exponent < 0.0 ? 1.0 / base : base;
    double value = b;
    for (int k = 1; k < static_cast<int>(std::fabs(exponent)); ++k) value *= b;
    return Classify(value, false, result);
  }
  if (base < 0.0 && !IsInteger(exponent)) return Fail(PowerStatus::DomainError, result);
  return Classify(std::pow(base, exponent), false, result);
}

PowerStatus Exponent(double x, double& result) {
  if (MCMV::IsMissing(x)) return Fail(PowerStatus::MissingArgument, result);
  if (std::isnan(x)) return Fail(PowerStatus::DomainError, result);
  if (x == -INFINITY) {
    result = 0.0;
    return PowerStatus::Underflow;
  }
  return Classify(std::exp(x), false, result);
}

PowerStatus Multiply(double a, double b, double& result) {
  if (MCMV::IsMissing(a) || MCMV::IsMissing(b)) {
    return Fail(PowerStatus::MissingArgument, result);
  }
  if (!std::isfinite(a) || !std::isfinite(b)) return Fail(PowerStatus::DomainError, result);
  return Classify(a * b, a == 0.0 || b == 0.0, result);
}

bool AlmostEqual(double a, double b, double relTol) {
  if (a == b) return true;
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  if (MCMV::IsMissing(a) || MCMV::IsMissing(b)) return false;
  return std::fabs(a - b) <= relTol * std::fmax(std::fabs(a), std::fabs(b));
}

bool IsOddInteger(double x) {
  return IsInteger(x) && !MCMV::IsMissing(x) && std::fabs(std::fmod(x, 2.0)) == 1.0;
}

} // namespace MCPower
