/*
 * Accumulates frequency-weighted sums record by record, and each AddRecord refreshes the cached
 * fValue. GetAlpha, GetStdError, Statistic and the p-values are recomputed from those sums on
 * every call, each through the one before it. A missing value therefore passes down the whole
 * chain. fN is fixed at construction and is not counted from the records added.
 */
#include "inference/QVRCTLMTest.h"

#include <cmath>

#include "host/math/MCDistFun.h"

namespace {
constexpr double kMissing = MCMV::gMissingValue;
}

// Records with μ = 0 or a missing μ are rejected with false, because the t/μ term would divide by
// zero. The link derivative and the variance are ignored.
bool QVRCTLMTest::AddRecord(const QVRDesignMatrixRow& row, double mu, double, double) {
  if (mu == 0.0 || MCMV::IsMissing(mu)) return false;
  const double y = row.fDependent;
  const double f = row.fFreqWeight;
  const double t = (y - mu) * (y - mu) - y;
  fAlphaNumerator += f * t;
  fStdErrNumerator1 += f * (t / mu) * (t / mu);
  fStdErrNumerator2 -= 2.0 * f * t;
  // fStdErrNumerator3 and fDenominator get the same increment, so they always hold equal sums.
  fStdErrNumerator3 += f * mu * mu;
  fDenominator += f * mu * mu;
  fValue = Statistic();
  return true;
}

double QVRCTLMTest::GetAlpha() const {
  if (fDenominator == 0.0) return kMissing;
  return fAlphaNumerator / fDenominator;
}

double QVRCTLMTest::GetStdError() const {
  const double alpha = GetAlpha();
  // With fN = 1 the divisor fN − 1 would be zero.
  if (MCMV::IsMissing(alpha) || fN == 1.0) return kMissing;
  const double x =
      (alpha * fStdErrNumerator2 + fStdErrNumerator1 + alpha * alpha * fStdErrNumerator3) / (fN - 1.0) / fDenominator;
  // The negated comparison also rejects NaN, which a plain x < 0 test would let through.
  if (!(x >= 0.0) || !std::isfinite(x)) return kMissing;
  return std::sqrt(x);
}

double QVRCTLMTest::Statistic() const {
  const double se = GetStdError();
  if (MCMV::IsMissing(se) || se == 0.0) return kMissing;
  return GetAlpha() / se;
}

double QVRCTLMTest::PValueUpper() const {
  const double z = Statistic();
  return MCMV::IsMissing(z) ? kMissing : MCDistFun::UpperCdfStdNorm(z);
}

double QVRCTLMTest::PValueLower() const {
  const double z = Statistic();
  return MCMV::IsMissing(z) ? kMissing : MCDistFun::CdfStdNorm(z);
}

double QVRCTLMTest::PValueTwoSided() const {
  const double z = Statistic();
  // The upper tail is taken at |z|, so z = −1.96 and z = 1.96 both give 2(1 − Φ(1.96)) ≈ 0.05.
  return MCMV::IsMissing(z) ? kMissing : 2.0 * MCDistFun::UpperCdfStdNorm(std::fabs(z));
}

void QVRCTLMTest::Display(std::ostream& out) const {
  out << "QVRCTLMTest display start\n"
      << "fValue: " << fValue << "\nfAlphaNumerator: " << fAlphaNumerator
      << "\nfStdErrNumerator1: " << fStdErrNumerator1 << "\nfStdErrNumerator2: " << fStdErrNumerator2
      << "\nfStdErrNumerator3: " << fStdErrNumerator3 << "\nfDenominator: " << fDenominator << "\nN: " << fN
      << "\nQVRCTLMTest display end\n";
}
