/*
 * Computes the derivatives of the cumulative links as functions of the cumulative probability
 * gamma, and provides the Cauchit's own Link and InverseLink. Each derivative first screens gamma
 * with InsideCumulativeDomain and returns its value when gamma is outside. Otherwise it computes
 * the closed form and passes it to Result, which finalises the status. The probit derivatives
 * build on the inherited probit Link and Derivative.
 */
#include "engine/links/QVRLinkCumulative.h"

#include <cmath>

#include "engine/links/QVRLinkGuards.h"

using namespace QVRLinkGuards;

namespace {

// The shared domain rule of F' and F'': true inside (0, 1); otherwise `result`
// is 0.0 at the end points (the limit of every F' and F'') or the missing
// value, both with kLinkOutsideDomain.
bool InsideCumulativeDomain(double gamma, uint32_t* status, double& result) {
  if (InUnitInterval(gamma)) return true;
  result = (gamma == 0.0 || gamma == 1.0) ? Edge(status) : Fail(status, kLinkOutsideDomain);
  return false;
}

} // namespace

// Cumulative logit -----------------------------------------------------------

double QVRLinkCumLogit::Derivative(double x, uint32_t* status) const {
  double outside = 0.0;
  if (!InsideCumulativeDomain(x, status, outside)) return outside;
  // For example, gamma = 0.25 gives 0.25 * 0.75 = 0.1875.
  return Result(x * (1.0 - x), status);
}

double QVRLinkCumLogit::SecondDerivative(double x, uint32_t* status) const {
  double outside = 0.0;
  if (!InsideCumulativeDomain(x, status, outside)) return outside;
  // For example, gamma = 0.25 gives 0.5 * 0.1875 = 0.09375, and gamma = 0.5 gives 0.
  return Result((1.0 - 2.0 * x) * x * (1.0 - x), status);
}

// Cumulative probit ----------------------------------------------------------

double QVRLinkCumProbit::Derivative(double x, uint32_t* status) const {
  double outside = 0.0;
  if (!InsideCumulativeDomain(x, status, outside)) return outside;
  uint32_t inner = kLinkOK;
  // The inherited probit derivative reports into its own status, so any failure there is turned
  // into kLinkNumericalFailure here rather than passed on. A zero value is refused before the
  // division.
  const double gPrime = QVRLinkProbit::Derivative(x, &inner);
  if (inner != kLinkOK || gPrime == 0.0) return Fail(status, kLinkNumericalFailure);
  const double density = 1.0 / gPrime;
  // A g' so large that its reciprocal underflows to 0 is refused as well.
  if (density == 0.0) return Fail(status, kLinkNumericalFailure);
  return Result(density, status);
}

double QVRLinkCumProbit::SecondDerivative(double x, uint32_t* status) const {
  double outside = 0.0;
  if (!InsideCumulativeDomain(x, status, outside)) return outside;
  uint32_t zStatus = kLinkOK;
  uint32_t densityStatus = kLinkOK;
  const double z = Link(x, &zStatus);
  // Calls this class's Derivative, so the domain check runs again. For gamma = 0.5, z = 0 and F''
  // is 0.
  const double density = Derivative(x, &densityStatus);
  if (zStatus != kLinkOK || densityStatus != kLinkOK) return Fail(status, kLinkNumericalFailure);
  return Result(-z * density, status);
}

// Cumulative complementary log-log ------------------------------------------

double QVRLinkCumCompLog2::Derivative(double x, uint32_t* status) const {
  double outside = 0.0;
  if (!InsideCumulativeDomain(x, status, outside)) return outside;
  // log1p keeps log(1 - gamma) accurate for small gamma. For gamma = 1 - e^-1, L = -1, so F' =
  // e^-1 and F'' = 0.
  return Result(-(1.0 - x) * std::log1p(-x), status);
}

double QVRLinkCumCompLog2::SecondDerivative(double x, uint32_t* status) const {
  double outside = 0.0;
  if (!InsideCumulativeDomain(x, status, outside)) return outside;
  const double L = std::log1p(-x);
  return Result(-(1.0 - x) * L * (L + 1.0), status);
}

// Cumulative negative log-log ------------------------------------------------

double QVRLinkCumNegLog2::Derivative(double x, uint32_t* status) const {
  double outside = 0.0;
  if (!InsideCumulativeDomain(x, status, outside)) return outside;
  // For example, gamma = e^-1 gives F' = e^-1 ≈ 0.368.
  return Result(-x * std::log(x), status);
}

double QVRLinkCumNegLog2::SecondDerivative(double x, uint32_t* status) const {
  double outside = 0.0;
  // Only gamma = 1 skips the screen, and log(1) = 0 makes the result 0. NaN, 0 and values above 1
  // still go through the screen.
  if (x != 1.0 && !InsideCumulativeDomain(x, status, outside)) return outside;
  const double logGamma = std::log(x);
  return Result(x * logGamma * (logGamma + 1.0), status);
}

// Cumulative Cauchit ---------------------------------------------------------

double QVRLinkCumCauchit::Link(double mu, uint32_t* status) const {
  // Link accepts only gamma inside (0, 1); at either end the tangent argument would reach ±pi/2.
  if (!InUnitInterval(mu)) return Fail(status, kLinkOutsideDomain);
  return Result(std::tan((mu - 0.5) * kPi), status);
}

double QVRLinkCumCauchit::InverseLink(double eta, uint32_t* status) const {
  if (std::isnan(eta)) return Fail(status, kLinkOutsideDomain);
  // An infinite eta gives atan = ±pi/2 and so a cumulative probability of exactly 0 or 1.
  return Result(std::atan(eta) / kPi + 0.5, status);
}

double QVRLinkCumCauchit::Derivative(double x, uint32_t* status) const {
  double outside = 0.0;
  if (!InsideCumulativeDomain(x, status, outside)) return outside;
  const double c = std::cos((x - 0.5) * kPi);
  // For example, gamma = 0.5 gives c = 1 and F' = 1/pi.
  return Result(c * c / kPi, status);
}

double QVRLinkCumCauchit::SecondDerivative(double x, uint32_t* status) const {
  double outside = 0.0;
  if (!InsideCumulativeDomain(x, status, outside)) return outside;
  const double c = std::cos((x - 0.5) * kPi);
  // For example, gamma = 0.25 gives sin(pi/2) = 1 and c^2 = 0.5, so F'' = 0.5/pi. At gamma = 0.5
  // the sine is 0.
  return Result(std::sin(kTwoPi * x) * c * c / kPi, status);
}
