// Guards shared by the link implementations: status reporting, the exponent
// limits and the checks that keep infinities and NaNs away from callers.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/links/QVRLinkFunc.h"
#include "host/math/MCMV.h"
#include "host/math/MCPower.h"

namespace QVRLinkGuards {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kLogTwoPi = 1.8378770664093453; // log pi + log 2
// exp(709) is finite, exp(710) is not; exp(-708) is still a normal double.
inline constexpr double kExpUpper = 709.0;
inline constexpr double kExpLower = -708.0;
// The inner exponential of the log-log inverses: exp(-exp(708)) is 0 and
// 1 - exp(-exp(708)) is 1 to every digit.
inline constexpr double kInnerExpLimit = 708.0;

inline void SetStatus(uint32_t* status, uint32_t code) {
  if (status != nullptr) *status = code;
}

inline double Fail(uint32_t* status, uint32_t code) {
  SetStatus(status, code);
  return MCMV::gMissingValue;
}

// A computed value: usable when finite and not the missing value itself.
inline double Result(double value, uint32_t* status) {
  if (!std::isfinite(value) || MCMV::IsMissing(value)) return Fail(status, kLinkNumericalFailure);
  SetStatus(status, kLinkOK);
  return value;
}

// A value returned at a boundary point: 0.0 with the domain status.
inline double Edge(uint32_t* status) {
  SetStatus(status, kLinkOutsideDomain);
  return 0.0;
}

// A mean produced by an inverse link, accepted only when `admissible`.
inline double RangeChecked(double mu, bool admissible, uint32_t* status) {
  if (!std::isfinite(mu) || MCMV::IsMissing(mu)) return Fail(status, kLinkNumericalFailure);
  if (!admissible) return Fail(status, kLinkMeanOutOfRange);
  SetStatus(status, kLinkOK);
  return mu;
}

// base^exponent through the guarded power; false when it failed.
inline bool Pow(double base, double exponent, double& result) {
  MCPower::Power(base, exponent, result);
  return !MCMV::IsMissing(result);
}

// 1/x², by the reciprocal squared (a finite result, or false as the guarded
// power gives for x = 0, a non-finite or missing x, or overflow): the second
// derivatives of several links need it per record.
inline bool InverseSquare(double x, double& result) {
  if (!std::isfinite(x) || MCMV::IsMissing(x)) return false;
  const double r = 1.0 / x;
  result = r * r;
  return std::isfinite(result);
}

inline bool InUnitInterval(double x) { return x > 0.0 && x < 1.0; }

inline bool IsEvenInteger(double x) {
  return std::isfinite(x) && std::trunc(x) == x && std::fmod(x, 2.0) == 0.0;
}

} // namespace QVRLinkGuards
