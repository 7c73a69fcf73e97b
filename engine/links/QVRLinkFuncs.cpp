/*
 * Defines the out-of-line members of the ordinary links: the log link's second-derivative bound,
 * and the log complement, probit, complementary log-log, negative log-log, power, odds power and
 * negative binomial links. Each member first rejects arguments outside its domain, then evaluates
 * a closed form through the shared guards (Fail, Result, RangeChecked, Edge, InverseSquare, Pow),
 * so a failure reaches the caller as a status code with a fallback value. Exponents are compared
 * with kExpLower and kExpUpper before exp is called, and log1p and expm1 keep precision near 0.
 * The only state is each object's parameter; SetParameter can replace the negative binomial's k.
 */
#include "engine/links/QVRLinkFuncs.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/links/QVRLinkGuards.h"
#include "host/math/MCDistFun.h"

using namespace QVRLinkGuards;

// Identity ------------------------------------------------------------------

// Log -----------------------------------------------------------------------

double QVRLinkLog::SmallestMeanWithSecondDerivative() {
  // Whether SecondDerivative is usable at x is monotone in x: 1/x only falls
  // as x grows, and so does its square, which is usable until it overflows.
  // Positive doubles are ordered as their bit patterns, so bisecting the bit
  // patterns finds the bound.
  static const double bound = [] {
    // A local instance is enough because SecondDerivative reads no member state, so the bound is
    // the same for every log link.
    const QVRLinkLog link;
    // Reads a bit pattern as a double and applies IsUsableLinkValue, the same test callers apply.
    auto usable = [&link](uint64_t bits) {
      uint32_t status = 0;
      return IsUsableLinkValue(link.SecondDerivative(std::bit_cast<double>(bits), &status), status);
    };
    // The bisection keeps this invariant: low is never usable and high always is. At 1.0,
    // SecondDerivative gives -1; at the smallest subnormal, the inverse square overflows.
    uint64_t low = 1;                              // the smallest positive double: not usable
    uint64_t high = std::bit_cast<uint64_t>(1.0);  // usable
    while (high - low > 1) {
      // The midpoint lies strictly between low and high while the gap exceeds one, so each pass
      // halves the gap and the loop ends within 64 passes.
      const uint64_t middle = low + (high - low) / 2;
      (usable(middle) ? high : low) = middle;
    }
    // With the gap down to one, high is the smallest usable pattern; for IEEE doubles it lies near
    // 1/sqrt(DBL_MAX), about 7.5e-155.
    return std::bit_cast<double>(high);
  }();
  // bound is a function-local static, so the bisection runs once, on the first call, under C++'s
  // thread-safe initialisation; later calls only read it.
  return bound;
}

// Log complement ------------------------------------------------------------

double QVRLinkLogComp::Link(double mu, uint32_t* status) const {
  // The test is written as !(1 - mu > 0) so that NaN fails too. log1p(-mu) keeps the digits that
  // log(1 - mu) would lose for a tiny mu such as 1e-12.
  if (!(1.0 - mu > 0.0)) return Fail(status, kLinkOutsideDomain);
  return Result(std::log1p(-mu), status);
}

double QVRLinkLogComp::InverseLink(double eta, uint32_t* status) const {
  // NaN is rejected first because it would pass both exponent comparisons below.
  if (std::isnan(eta)) return Fail(status, kLinkOutsideDomain);
  if (eta > kExpUpper) return Fail(status, kLinkNumericalFailure);
  // Below kExpLower, e^eta counts as 0, so mu is its limit 1; otherwise -expm1(eta) forms 1 -
  // e^eta without cancellation near eta = 0.
  const double mu = eta < kExpLower ? 1.0 : -std::expm1(eta);
  // Only mu <= 1 is checked, so eta = log 2 gives mu = -1 with status 0.
  return RangeChecked(mu, mu <= 1.0, status);
}

double QVRLinkLogComp::Derivative(double x, uint32_t* status) const {
  if (!(1.0 - x > 0.0)) return Fail(status, kLinkOutsideDomain);
  return Result(-1.0 / (1.0 - x), status);
}

double QVRLinkLogComp::SecondDerivative(double x, uint32_t* status) const {
  if (!(1.0 - x > 0.0)) return Fail(status, kLinkOutsideDomain);
  double inverseSquare = 0.0;
  // InverseSquare reports whether 1/(1 - x)^2 can be formed; when it cannot, the caller gets a
  // numerical failure rather than an infinity.
  if (!InverseSquare(1.0 - x, inverseSquare)) return Fail(status, kLinkNumericalFailure);
  return Result(-inverseSquare, status);
}

// Logit ---------------------------------------------------------------------

// Probit --------------------------------------------------------------------

double QVRLinkProbit::Link(double mu, uint32_t* status) const {
  // Phi^-1 is infinite at 0 and 1, so only the open interval is accepted.
  if (!InUnitInterval(mu)) return Fail(status, kLinkOutsideDomain);
  const double z = MCDistFun::IdfStdNorm(mu);
  // IdfStdNorm signals failure with the missing value, which becomes a status here.
  if (MCMV::IsMissing(z)) return Fail(status, kLinkNumericalFailure);
  return Result(z, status);
}

double QVRLinkProbit::InverseLink(double eta, uint32_t* status) const {
  if (std::isnan(eta)) return Fail(status, kLinkOutsideDomain);
  const double mu = MCDistFun::CdfStdNorm(eta);
  if (MCMV::IsMissing(mu)) return Fail(status, kLinkNumericalFailure);
  return RangeChecked(mu, mu >= 0.0 && mu <= 1.0, status);
}

double QVRLinkProbit::Derivative(double x, uint32_t* status) const {
  // The ends are tested before InUnitInterval so that they return 0.0 through Edge rather than the
  // missing value.
  if (x == 0.0 || x == 1.0) return Edge(status);
  if (!InUnitInterval(x)) return Fail(status, kLinkOutsideDomain);
  const double z = MCDistFun::IdfStdNorm(x);
  if (MCMV::IsMissing(z)) return Fail(status, kLinkNumericalFailure);
  // 1/phi(z) = sqrt(2 pi) exp(z^2/2), folded into one exponent so that the guard sees it. At x =
  // 0.5, z = 0 and the result is sqrt(2 pi), about 2.5066. The guard trips only for |z| above
  // about 37.6.
  const double exponent = 0.5 * kLogTwoPi + 0.5 * z * z;
  if (exponent > kExpUpper) return Fail(status, kLinkNumericalFailure);
  return Result(std::exp(exponent), status);
}

double QVRLinkProbit::SecondDerivative(double x, uint32_t* status) const {
  if (x == 0.0 || x == 1.0) return Edge(status);
  if (!InUnitInterval(x)) return Fail(status, kLinkOutsideDomain);
  const double z = MCDistFun::IdfStdNorm(x);
  if (MCMV::IsMissing(z)) return Fail(status, kLinkNumericalFailure);
  // log|0| = -inf at the median: the exponent is below the lower guard.
  const double exponent = std::log(std::fabs(z)) + kLogTwoPi + z * z;
  // The upper guard trips once |z| exceeds about 26.5, because z^2 dominates the exponent.
  if (exponent > kExpUpper) return Fail(status, kLinkNumericalFailure);
  if (exponent < kExpLower) return Result(0.0, status);
  // exp gives only the magnitude of z/phi(z)^2, and copysign restores its sign, which is negative
  // below the median.
  return Result(std::copysign(std::exp(exponent), z), status);
}

// Complementary log-log ------------------------------------------------------

double QVRLinkCompLog2::Link(double mu, uint32_t* status) const {
  if (!InUnitInterval(mu)) return Fail(status, kLinkOutsideDomain);
  // With mu = 1 - 1/e, the inner term is 1 and g = 0.
  return Result(std::log(-std::log1p(-mu)), status);
}

double QVRLinkCompLog2::InverseLink(double eta, uint32_t* status) const {
  if (std::isnan(eta)) return Fail(status, kLinkOutsideDomain);
  double mu = 0.0;
  // For eta below kExpLower, 1 - exp(-e) is about e, so mu is its limit 0.
  if (eta < kExpLower) {
    mu = 0.0;
  } else if (eta > kExpUpper) {
    mu = 1.0;
  } else {
    const double e = std::exp(eta);
    // Past kInnerExpLimit, exp(-e) underflows and mu is 1. Otherwise -expm1(-e) keeps small means:
    // eta = -40 gives about 4.2e-18, where 1 - exp(-e) would be 0.
    mu = e > kInnerExpLimit ? 1.0 : -std::expm1(-e);
  }
  return RangeChecked(mu, mu >= 0.0 && mu <= 1.0, status);
}

double QVRLinkCompLog2::Derivative(double x, uint32_t* status) const {
  if (!InUnitInterval(x)) return Fail(status, kLinkOutsideDomain);
  const double L = std::log1p(-x);
  // Both factors are negative inside the domain. At x = 0.5, L = -0.693 and the result is 1/0.347,
  // about 2.885.
  return Result(1.0 / (L * (x - 1.0)), status);
}

double QVRLinkCompLog2::SecondDerivative(double x, uint32_t* status) const {
  if (!InUnitInterval(x)) return Fail(status, kLinkOutsideDomain);
  const double L = std::log1p(-x);
  double inverseSquare = 0.0;
  if (!InverseSquare((x - 1.0) * L, inverseSquare)) return Fail(status, kLinkNumericalFailure);
  // g'' changes sign at L = -1, that is at x = 1 - 1/e (about 0.632), where it is 0.
  return Result(-(L + 1.0) * inverseSquare, status);
}

// Negative log-log -----------------------------------------------------------

double QVRLinkNegLog2::Link(double mu, uint32_t* status) const {
  if (!InUnitInterval(mu)) return Fail(status, kLinkOutsideDomain);
  // mu = 1/e gives 0, mirroring the complementary log-log.
  return Result(-std::log(-std::log(mu)), status);
}

double QVRLinkNegLog2::InverseLink(double eta, uint32_t* status) const {
  if (std::isnan(eta)) return Fail(status, kLinkOutsideDomain);
  double mu = 0.0;
  // These thresholds mirror the complementary log-log with eta negated. A large eta makes e tiny,
  // so mu takes its limit 1. For eta below -709, exp(-eta) would overflow, so mu takes its limit
  // 0.
  if (eta > kInnerExpLimit) {
    mu = 1.0;
  } else if (eta < -kExpUpper) {
    mu = 0.0;
  } else {
    const double e = std::exp(-eta);
    mu = e > kInnerExpLimit ? 0.0 : std::exp(-e);
  }
  return RangeChecked(mu, mu >= 0.0 && mu <= 1.0, status);
}

double QVRLinkNegLog2::Derivative(double x, uint32_t* status) const {
  if (!InUnitInterval(x)) return Fail(status, kLinkOutsideDomain);
  // The result is positive on (0, 1); x = 0.5 gives -1/(0.5 * -0.693), about 2.885.
  return Result(-1.0 / (x * std::log(x)), status);
}

double QVRLinkNegLog2::SecondDerivative(double x, uint32_t* status) const {
  if (!InUnitInterval(x)) return Fail(status, kLinkOutsideDomain);
  const double logMu = std::log(x);
  double inverseSquare = 0.0;
  if (!InverseSquare(x * logMu, inverseSquare)) return Fail(status, kLinkNumericalFailure);
  // g'' is 0 at mu = 1/e, negative below it and positive above.
  return Result((logMu + 1.0) * inverseSquare, status);
}

// Power ---------------------------------------------------------------------

double QVRLinkPower::Link(double mu, uint32_t* status) const {
  if (std::isnan(mu)) return Fail(status, kLinkOutsideDomain);
  // p = 0 is the log link, so mu must be positive. The failure is numerical because this link has
  // no domain test of its own.
  if (fPower == 0.0) {
    if (!(mu > 0.0)) return Fail(status, kLinkNumericalFailure);
    return Result(std::log(mu), status);
  }
  double eta = 0.0;
  if (!Pow(mu, fPower, eta)) return Fail(status, kLinkNumericalFailure);
  return Result(eta, status);
}

double QVRLinkPower::InverseLink(double eta, uint32_t* status) const {
  if (std::isnan(eta)) return Fail(status, kLinkOutsideDomain);
  double mu = 0.0;
  if (fPower == 0.0) {
    // A missing mu after Exponent means exp(eta) could not be formed.
    MCPower::Exponent(eta, mu);
    if (MCMV::IsMissing(mu)) return Fail(status, kLinkNumericalFailure);
    return Result(mu, status);
  }
  // A real odd root of a negative number: (-8)^(1/3) = -2.
  if (MCPower::IsOddInteger(fPower) && eta < 0.0) {
    // The root is taken of |eta| and then negated: p = 3 and eta = -8 give -2.
    if (!Pow(-eta, 1.0 / fPower, mu)) return Fail(status, kLinkNumericalFailure);
    return Result(-mu, status);
  }
  // An even power of a negative eta is positive and maps back to -eta, not to
  // eta (p = 1/2: eta = -3 would give mu = 9, whose link is +3): no mean.
  if (eta < 0.0 && IsEvenInteger(1.0 / fPower)) return Fail(status, kLinkNumericalFailure);
  // p = 2 and eta = 9 give mu = 3.
  if (!Pow(eta, 1.0 / fPower, mu)) return Fail(status, kLinkNumericalFailure);
  return Result(mu, status);
}

double QVRLinkPower::Derivative(double x, uint32_t* status) const {
  if (std::isnan(x)) return Fail(status, kLinkOutsideDomain);
  if (fPower == 0.0) {
    // With p = 0, g' = 1/x, which has no finite value at x = 0.
    if (x == 0.0) return Fail(status, kLinkNumericalFailure);
    return Result(1.0 / x, status);
  }
  double power = 0.0;
  if (!Pow(x, fPower - 1.0, power)) return Fail(status, kLinkNumericalFailure);
  // p = 2 and x = 3 give 2 * 3 = 6.
  return Result(fPower * power, status);
}

double QVRLinkPower::SecondDerivative(double x, uint32_t* status) const {
  if (std::isnan(x)) return Fail(status, kLinkOutsideDomain);
  // p = 0 and p = 1 share the x = 0 failure, so the constant g'' = 0 of p = 1 is also refused
  // there.
  if (fPower == 0.0 || fPower == 1.0) {
    if (x == 0.0) return Fail(status, kLinkNumericalFailure);
    if (fPower == 1.0) return Result(0.0, status);
    double inverseSquare = 0.0;
    if (!InverseSquare(x, inverseSquare)) return Fail(status, kLinkNumericalFailure);
    return Result(-inverseSquare, status);
  }
  double power = 0.0;
  if (!Pow(x, fPower - 2.0, power)) return Fail(status, kLinkNumericalFailure);
  // p = 3 and x = 2 give 2 * 2 * 3 = 12.
  return Result(power * (fPower - 1.0) * fPower, status);
}

// Odds power ----------------------------------------------------------------

double QVRLinkOddsPower::Link(double mu, uint32_t* status) const {
  if (!InUnitInterval(mu)) return Fail(status, kLinkOutsideDomain);
  const double odds = mu / (1.0 - mu);
  // alpha = 0 is the logit, the limit of (o^alpha - 1)/alpha as alpha goes to 0.
  if (fAlpha == 0.0) return Result(std::log(odds), status);
  double oddsPower = 0.0;
  if (!Pow(odds, fAlpha, oddsPower)) return Fail(status, kLinkNumericalFailure);
  // mu = 0.75 gives o = 3. Then alpha = 1 gives 2, and alpha = 0.5 gives (sqrt 3 - 1)/0.5, about
  // 1.464.
  return Result((oddsPower - 1.0) / fAlpha, status);
}

double QVRLinkOddsPower::InverseLink(double eta, uint32_t* status) const {
  if (std::isnan(eta)) return Fail(status, kLinkOutsideDomain);
  double p = 0.0;
  if (fAlpha == 0.0) {
    MCPower::Exponent(eta, p);
    if (MCMV::IsMissing(p)) return Fail(status, kLinkOutsideDomain);
  } else {
    // (1 + alpha eta) < 0 lies outside the range of the link; an even power
    // would turn it into a plausible but wrong mean.
    const double base = 1.0 + fAlpha * eta;
    if (base < 0.0 && IsEvenInteger(1.0 / fAlpha)) return Fail(status, kLinkNumericalFailure);
    // P is the odds: alpha = 1 and eta = 2 give base 3 and P = 3.
    if (!Pow(base, 1.0 / fAlpha, p)) return Fail(status, kLinkNumericalFailure);
  }
  // Converting the odds back to a probability, P = 3 gives mu = 0.75, which closes the round trip
  // with Link.
  const double mu = p / (p + 1.0);
  return RangeChecked(mu, mu >= 0.0 && mu <= 1.0, status);
}

double QVRLinkOddsPower::Derivative(double x, uint32_t* status) const {
  if (!InUnitInterval(x)) return Fail(status, kLinkOutsideDomain);
  if (fAlpha == 0.0) return Result(1.0 / (x * (1.0 - x)), status);
  double oddsPower = 0.0;
  if (!Pow(x / (1.0 - x), fAlpha, oddsPower)) return Fail(status, kLinkNumericalFailure);
  // d/dmu (o^alpha - 1)/alpha = o^alpha/(mu(1 - mu)); alpha = 1 and x = 0.75 give 3/0.1875 = 16.
  return Result(oddsPower / (x * (1.0 - x)), status);
}

double QVRLinkOddsPower::SecondDerivative(double x, uint32_t* status) const {
  if (!InUnitInterval(x)) return Fail(status, kLinkOutsideDomain);
  if (fAlpha == 0.0) {
    double inverseSquare = 0.0;
    if (!InverseSquare((1.0 - x) * x, inverseSquare)) return Fail(status, kLinkNumericalFailure);
    return Result((2.0 * x - 1.0) * inverseSquare, status);
  }
  double oddsPower = 0.0;
  if (!Pow(x / (1.0 - x), fAlpha, oddsPower)) return Fail(status, kLinkNumericalFailure);
  const double factor = (fAlpha + 1.0) / (1.0 - x) + (fAlpha - 1.0) / x;
  // The product rule gives factor * g'. With alpha = 1 and x = 0.75, factor is 8 and the result is
  // 8 * 16 = 128, which equals 2/(1 - x)^3.
  return Result(factor * oddsPower / ((1.0 - x) * x), status);
}

// Negative binomial ---------------------------------------------------------

double QVRLinkNegBinomial::Link(double mu, uint32_t* status) const {
  if (!(mu > 0.0)) return Fail(status, kLinkOutsideDomain);
  // For k > 0 the ratio lies in (0, 1); k = 1 and mu = 1 give log 0.5, about -0.693.
  const double ratio = fK * mu / (1.0 + fK * mu);
  // This rejects a ratio of 0 or below (k = 0, for one), where the log would be -inf or NaN.
  if (!(ratio > 0.0)) return Fail(status, kLinkOutsideDomain);
  return Result(std::log(ratio), status);
}

double QVRLinkNegBinomial::InverseLink(double eta, uint32_t* status) const {
  if (std::isnan(eta)) return Fail(status, kLinkOutsideDomain);
  double mu = 0.0;
  if (eta > kExpUpper) {
    // As eta grows, e/(1 - e) tends to -1, so mu takes its limit -1/k, which the range check
    // refuses for k > 0.
    mu = -1.0 / fK;
  } else if (eta < kExpLower) {
    mu = 0.0;
  } else {
    const double e = std::exp(eta);
    // e = 1 would divide by zero. exp rounds to exactly 1 not only at eta = 0 but for any |eta|
    // below about 1e-16.
    if (e == 1.0) return Fail(status, kLinkOutsideDomain);
    // This inverts e = k mu/(1 + k mu); eta = log 0.5 and k = 1 give mu = 1.
    mu = e / (1.0 - e) / fK;
  }
  return RangeChecked(mu, mu >= 0.0, status);
}

double QVRLinkNegBinomial::Derivative(double x, uint32_t* status) const {
  if (!(x > 0.0)) return Fail(status, kLinkOutsideDomain);
  // 1/mu - k/(1 + k mu) = 1/(mu(1 + k mu)); k = 1 and x = 1 give 0.5.
  return Result(1.0 / (x * (1.0 + fK * x)), status);
}

double QVRLinkNegBinomial::SecondDerivative(double x, uint32_t* status) const {
  if (!(x > 0.0)) return Fail(status, kLinkOutsideDomain);
  double inverseSquare = 0.0;
  if (!InverseSquare(x * (1.0 + fK * x), inverseSquare)) return Fail(status, kLinkNumericalFailure);
  // k = 1 and x = 1 give -3 * (1/2)^2 = -0.75.
  return Result(-(1.0 + 2.0 * fK * x) * inverseSquare, status);
}
