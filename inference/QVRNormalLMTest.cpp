/*
 * Accumulates a one-parameter test over the data records. AddRecord adds each record's first and
 * second derivatives of the log-likelihood in the tested parameter, and a weighted cross term per
 * model column into fvPartA. SetCovariance or SetHessian then supplies the parameter matrix,
 * optionally through a row-to-parameter mapping that must outlive this object. GetInformation
 * subtracts the quadratic form of −fvPartA from the negated second-derivative sum. Statistic
 * divides the squared derivative sum by that information, and PValue refers it to chi-square on 1
 * degree of freedom. Before a matrix is set, every result is missing.
 */
#include "inference/QVRNormalLMTest.h"

#include <cmath>
#include <utility>

#include "host/math/MCDistFun.h"

namespace {
constexpr double kMissing = MCMV::gMissingValue;
}

QVRNormalLMTest::QVRNormalLMTest(std::unique_ptr<IQVRLogLikeFunc> logLike, int nParams, double phi,
                                 double testedValue, bool kTest, bool negBinLink, QVR::ScaleType scaleType)
    : fpLogLike(std::move(logLike)),
      fvPartA(static_cast<size_t>(nParams > 0 ? nParams : 0), 0.0),
      fPhi(phi),
      fTestedValue(testedValue),
      fbKTest(kTest),
      fbNegBinLink(negBinLink),
      fScaleType(scaleType) {}

void QVRNormalLMTest::SetCovariance(MCSymMatrix covariance, const MCRectMatrix* rowsToParams) {
  fMatrix = std::move(covariance);
  fbIsHessian = false;
  fbHasMatrix = true;
  fpRowsToParams = rowsToParams;
}

void QVRNormalLMTest::SetHessian(MCSymMatrix hessian, double singularTol, const MCRectMatrix* rowsToParams) {
  fMatrix = std::move(hessian);
  fbIsHessian = true;
  fbHasMatrix = true;
  fSingularTol = singularTol;
  fpRowsToParams = rowsToParams;
}

bool QVRNormalLMTest::AddRecord(const QVRDesignMatrixRow& row, double mu, double linkDerivative, double variance) {
  // A zero link derivative is rejected here because two of the cross-term formulas divide by it.
  if (!fpLogLike || MCMV::IsMissing(mu) || MCMV::IsMissing(linkDerivative) || linkDerivative == 0.0) return false;
  const double y = row.fDependent;
  const double f = row.fFreqWeight;
  const double omega = row.fOmegaWeight;
  // The kernel call fills the per-record values some families' derivatives use.
  if (MCMV::IsMissing(fpLogLike->AddKernel(y, mu, f, omega))) return false;
  const double d1 = fpLogLike->ParamDerivative(mu, y, f, omega);
  const double d2 = fpLogLike->ParamSecondDerivative(mu, y, f, omega);
  if (MCMV::IsMissing(d1) || MCMV::IsMissing(d2)) return false;
  double c = 0.0;
  const double fw = f * omega;
  // The cross coefficient c depends on the case: the k test under the negative binomial link, the
  // k test under other links, or a tested value with the record's variance.
  if (fbKTest && fbNegBinLink) {
    c = fw * mu / fPhi;
  } else if (fbKTest) {
    // km1 is kμ + 1 at the tested value; for k = 0.5 and μ = 2 it is 2, squared to 4 in the
    // denominator.
    const double km1 = fTestedValue * mu + 1.0;
    c = -fw * fTestedValue * (y - mu) / (km1 * km1 * fPhi * linkDerivative);
  } else {
    if (MCMV::IsMissing(variance) || !(variance > 0.0)) return false;
    c = -fw * (y - mu) / (variance * fPhi * linkDerivative);
  }
  // The width is checked after the kernel call but before any sum changes, so a mismatched record
  // is rejected without touching the totals.
  if (row.fvEffectValues.size() != fvPartA.size()) return false;
  fValue += d1;
  fSecondDerivative += d2;
  for (size_t j = 0; j < fvPartA.size(); ++j) fvPartA[j] += c * row.fvEffectValues[j];
  return true;
}

double QVRNormalLMTest::GetInformation() const {
  if (!fbHasMatrix) return kMissing;
  std::vector<double> a(fvPartA.size());
  // The cross vector is negated; the sign does not change the quadratic form, which is even in a.
  for (size_t j = 0; j < a.size(); ++j) a[j] = -fvPartA[j];
  // With a mapping set, a is carried from design rows to parameter positions; a mapping that fails
  // makes the information missing.
  if (fpRowsToParams != nullptr) {
    std::vector<double> mapped;
    if (!fpRowsToParams->ComputeVR(a, mapped)) return kMissing;
    a = std::move(mapped);
  }
  double quadratic = kMissing;
  if (fbIsHessian) {
    MCSymMatrix inverse;
    // A Hessian is inverted first, and a negative result from CholInverse makes the information
    // missing.
    if (fMatrix.CholInverse({}, fSingularTol, inverse) < 0) return kMissing;
    quadratic = inverse.ComputeVSV(a);
  } else {
    quadratic = fMatrix.ComputeVSV(a);
  }
  if (MCMV::IsMissing(quadratic)) return kMissing;
  // The adjusted information is −Σd2 − a′Σa; for example −Σd2 = 10 and a quadratic of 4 give 6.
  const double information = -fSecondDerivative - quadratic;
  return std::isfinite(information) ? information : kMissing;
}

double QVRNormalLMTest::Statistic() const {
  const double information = GetInformation();
  // Zero information would divide by zero, so the statistic is reported as missing instead.
  if (MCMV::IsMissing(information) || information == 0.0 || !std::isfinite(fValue)) return kMissing;
  return fValue * fValue / information;
}

double QVRNormalLMTest::PValue() const {
  const double statistic = Statistic();
  return MCMV::IsMissing(statistic) ? kMissing : MCDistFun::UpperCdfChi(statistic, 1.0);
}

void QVRNormalLMTest::Display(std::ostream& out) const {
  out << "QVRNormalLMTest display start\nfValue: " << fValue << "\nSum of second derivatives: " << fSecondDerivative
      << "\nfPartA:";
  for (const double a : fvPartA) out << ' ' << a;
  out << "\nTested value: " << fTestedValue << "\nNegative binomial link indicator: " << fbNegBinLink
      << "\nScale type: " << static_cast<int>(fScaleType) << "\nQVRNormalLMTest display end\n";
}
