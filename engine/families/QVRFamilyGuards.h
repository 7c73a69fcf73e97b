// Guards shared by the distribution families: usable values, guarded powers,
// and running sums that a missing or non-finite contribution never changes.
#pragma once

#include <cmath>
#include <ostream>
#include <string_view>

#include "host/math/MCDistFun.h"
#include "host/math/MCMV.h"
#include "host/math/MCPower.h"

namespace QVRFamilyGuards {

inline constexpr double kMissing = MCMV::gMissingValue;
inline constexpr double kHalfLogTwoPi = 0.9189385332046728; // log(2 pi)/2

// A finite double that is not the missing value.
inline bool Usable(double x) { return std::isfinite(x) && !MCMV::IsMissing(x); }

// The value itself when usable, else the missing value.
inline double Checked(double x) { return Usable(x) ? x : kMissing; }

// base^exponent through the guarded power; false when it failed.
inline bool Pow(double base, double exponent, double& result) {
  MCPower::Power(base, exponent, result);
  return !MCMV::IsMissing(result);
}

// log Gamma(x); missing at the poles and for unusable arguments.
inline double LnGamma(double x) { return MCDistFun::vexadnlgam(x); }

// Adds a record's contribution to a running sum and returns the new sum. An
// unusable contribution, a sum that is already missing, or a sum that would
// overflow leaves the sum as it is and returns the missing value.
inline double Accumulate(double& sum, double term) {
  if (!Usable(term) || MCMV::IsMissing(sum)) return kMissing;
  const double next = sum + term;
  if (!Usable(next)) return kMissing;
  sum = next;
  return sum;
}

inline void DisplayLine(std::ostream& out, std::string_view label, double value) {
  out << label << ": " << value << '\n';
}

} // namespace QVRFamilyGuards
