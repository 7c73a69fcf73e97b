/*
 * Runs Wald tests on fixed estimates β and their covariance Σ. TestLMatrix computes the joint
 * statistic of L, then runs TestContrast on each distinct nonzero row of L. It keeps the smallest
 * per-row p-value and the smallest adjusted one to give the family's adjusted significance. PValue
 * chooses between the chi-square and F tails. CriticalValue gives the multiplier that TestContrast
 * uses for its limits, and NewTestStats stamps every record with this tester's test type and
 * adjustment method.
 */
#include "inference/QVRModelTests.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "engine/settings/QVREnumText.h"
#include "host/math/MCComponentDisplay.h"
#include "host/math/MCDistFun.h"
#include "host/math/MCMV.h"

using QVR::ErrorCode;
using QVR::PAdjustType;
using QVR::QVRStatus;
using QVR::StatTestType;

namespace {

constexpr double kMissing = MCMV::gMissingValue;
// Pivot tolerance of the inversion of LΣL′ and the diagonal check value.
constexpr double kInverseTol = 1e-12;

// The sequential methods have no per-contrast adjustment and no limits: TestContrast skips them,
// and TestLMatrix adjusts them from the smallest raw p-value.
bool IsSequential(PAdjustType method) {
  return method == PAdjustType::SequentialBonferroni || method == PAdjustType::SequentialSidak;
}

double Clamp01(double p) { return std::clamp(p, 0.0, 1.0); }

// 1 − (1 − p)^m through log1p, exact for the small p that matter.
double SidakAdjust(double p, int m) {
  // For p ≥ 1, log1p(−p) has no finite value, so 1 is returned directly; for example p = 0.01 and
  // m = 3 give 1 − 0.99³ ≈ 0.0297.
  if (p >= 1.0) return 1.0;
  return Clamp01(-std::expm1(static_cast<double>(m) * std::log1p(-p)));
}

} // namespace

QVRModelTests::QVRModelTests(std::vector<double> beta, MCSymMatrix covariance, StatTestType testType,
                             PAdjustType adjustType, double confidenceLevel, double dfForF)
    : fvBeta(std::move(beta)),
      fCovariance(std::move(covariance)),
      fTestType(testType),
      fPAdjustType(adjustType),
      fConfidenceLevel(confidenceLevel),
      fDFForF(dfForF) {}

QVRTestStats QVRModelTests::NewTestStats() const {
  QVRTestStats stats;
  stats.fTestType = fTestType;
  stats.fPAdjustType = fPAdjustType;
  return stats;
}

double QVRModelTests::PValue(double statistic, double df, double df2) const {
  if (fTestType == StatTestType::ChiSquare) return MCDistFun::UpperCdfChi(statistic, df);
  return MCDistFun::UpperCdfF(statistic, df, df2);
}

double QVRModelTests::CriticalValue(PAdjustType method, double alpha, int nComparisons) {
  // A missing α (no confidence level) or fewer than one comparison gives no critical value.
  if (MCMV::IsMissing(alpha) || nComparisons < 1) return kMissing;
  const double m = static_cast<double>(nComparisons);
  switch (method) {
    // 0.5(1 − α) + 0.5 is 1 − α/2, so α = 0.05 gives IdfStdNorm(0.975) ≈ 1.96; with Bonferroni and
    // m = 2 the argument is 1 − 0.0125 = 0.9875.
    case PAdjustType::LSD: return MCDistFun::IdfStdNorm(0.5 * (1.0 - alpha) + 0.5);
    case PAdjustType::Bonferroni: return MCDistFun::IdfStdNorm(1.0 - alpha / (2.0 * m));
    case PAdjustType::Sidak: return MCDistFun::IdfStdNorm(0.5 * std::pow(1.0 - alpha, 1.0 / m) + 0.5);
    default: return kMissing;
  }
}

bool QVRModelTests::TestContrast(double estimate, double variance, int nComparisons, QVRTestStats& stats,
                                 bool withLimits) const {
  // The estimate is recorded before any validity check, so a contrast that fails still shows it.
  stats.fContrastEstimate = estimate;
  if (MCMV::IsMissing(estimate) || MCMV::IsMissing(variance) || !std::isfinite(variance)) return false;
  // A slightly negative variance is treated as 0, so the contrast gets a zero standard error and
  // no test.
  const double v = std::max(variance, 0.0);
  stats.fDF = v > 0.0 ? 1.0 : 0.0;
  stats.fStdError = std::sqrt(v);
  if (v == 0.0) {
    if (withLimits) stats.fLowerCI = stats.fUpperCI = estimate;
    return false;
  }
  // This is the one-degree-of-freedom Wald statistic (c/se)²: c = 2 and v = 1 give 4.
  const double statistic = estimate * estimate / v;
  stats.fWald = statistic;
  // The F test needs a positive ν; without one the statistic is kept but no p-value is computed.
  if (fTestType == StatTestType::WaldF && !(fDFForF > 0.0)) return false;
  const double p = PValue(statistic, 1.0, fDFForF);
  stats.fSig = p;
  // m is at least 1 so that the Bonferroni product m·p never collapses to 0.
  const int m = std::max(nComparisons, 1);
  if (!MCMV::IsMissing(p)) {
    switch (fPAdjustType) {
      case PAdjustType::LSD: stats.fAdjustedSig = p; break;
      case PAdjustType::Bonferroni: stats.fAdjustedSig = Clamp01(m * p); break;
      case PAdjustType::Sidak: stats.fAdjustedSig = SidakAdjust(p, m); break;
      default: break;  // sequential: adjusted by the caller over the ordered family
    }
  }
  // Limits are computed only when a confidence level is set and the method is not sequential, with
  // α = 1 − level.
  if (withLimits && !MCMV::IsMissing(fConfidenceLevel) && !IsSequential(fPAdjustType)) {
    const double q = CriticalValue(fPAdjustType, 1.0 - fConfidenceLevel, m);
    if (!MCMV::IsMissing(q)) {
      stats.fLowerCI = estimate - q * stats.fStdError;
      stats.fUpperCI = estimate + q * stats.fStdError;
    }
  }
  return true;
}

QVRStatus& QVRModelTests::TestLMatrix(QVRStatus& status, const MCRectMatrix& l, QVRTestStats& stats,
                                      std::span<const double> hypothesis) const {
  // Both outputs are reset on entry so that an early return leaves no values from a previous call.
  status = QVRStatus();
  stats = NewTestStats();
  const int q = l.GetNRows();
  const int p = static_cast<int>(fvBeta.size());
  if (q == 0 || l.GetNCols() == 0) return status = QVRStatus(ErrorCode::LMatrixEmpty, true);
  if (l.GetNCols() != p || fCovariance.GetNRows() != p ||
      (!hypothesis.empty() && static_cast<int>(hypothesis.size()) != q)) {
    status = QVRStatus(ErrorCode::LMatrixNCols, false);
    status.SetIntParam(0, l.GetNCols());
    status.SetIntParam(1, p);
    return status;
  }

  std::vector<double> d;
  l.ComputeRV(fvBeta, d);
  for (size_t i = 0; i < hypothesis.size(); ++i) d[i] -= hypothesis[i];
  MCSymMatrix s;
  fCovariance.ComputeRSRTrans(l, s);
  std::vector<double> diag;
  if (q >= 2) {
    s.GetNCheckDiagonal(1.0, diag);
  } else {
    s.GetDiagonal(diag);
  }
  MCSymMatrix sInverse;
  // CholInverse reports the rank; a negative result (failure) becomes r = 0, and then no statistic
  // is computed.
  const int r = std::max(s.CholInverse(diag, kInverseTol, sInverse), 0);
  sInverse.ZeroOutNonDiag(q * DBL_EPSILON);
  const double w = sInverse.ComputeVSV(d);
  stats.fDF = r;
  if (!MCMV::IsMissing(w) && std::isfinite(w) && w >= 0.0 && r >= 1) {
    if (fTestType == StatTestType::ChiSquare) {
      stats.fWald = w;
      stats.fSig = PValue(w, r, 0.0);
    } else if (fDFForF >= r) {
      const double df2 = fDFForF - r + 1.0;
      stats.fWald = (fDFForF - r + 1.0) / (fDFForF * r) * w;
      stats.fSig = PValue(stats.fWald, r, df2);
    }
  }
  // True for full rank and also for rank 0; false only when some rows depend on others.
  stats.fbUsedInOverall = r == q || r == 0;

  // The distinct nonzero rows, each a comparison of the family: a row that is
  // a multiple of an earlier one tests the same hypothesis.
  std::vector<int> distinct;
  for (int i = 0; i < q; ++i) {
    // Zero rows and rows that repeat another up to a factor are left out, so m counts only the
    // distinct comparisons.
    if (l.IsRowZero(i) || l.IsERowMultipleOfAnother(i) >= 0) continue;
    distinct.push_back(i);
  }
  const int m = static_cast<int>(distinct.size());
  double pMin = kMissing;
  double adjustedMin = kMissing;
  std::vector<double> row;
  std::vector<double> sigmaRow;
  for (const int i : distinct) {
    l.GetRow(i, row);
    double estimate = 0.0;
    for (int j = 0; j < p; ++j) estimate += row[j] * fvBeta[j];
    const double variance = fCovariance.ComputeVSV(row);
    QVRTestStats rowStats = NewTestStats();
    // A row whose contrast cannot be tested still counts in m but does not take part in either
    // minimum.
    if (!TestContrast(estimate, variance, m, rowStats, false)) continue;
    if (!MCMV::IsMissing(rowStats.fSig) && (MCMV::IsMissing(pMin) || rowStats.fSig < pMin)) pMin = rowStats.fSig;
    if (!MCMV::IsMissing(rowStats.fAdjustedSig) &&
        (MCMV::IsMissing(adjustedMin) || rowStats.fAdjustedSig < adjustedMin))
      adjustedMin = rowStats.fAdjustedSig;
  }
  // The sequential methods adjust the smallest raw p over the m rows: pMin = 0.01 with m = 4 gives
  // 0.04 under Bonferroni. The other methods take the smallest per-row adjusted value.
  switch (fPAdjustType) {
    case PAdjustType::SequentialBonferroni:
      if (!MCMV::IsMissing(pMin)) stats.fAdjustedSig = Clamp01(m * pMin);
      break;
    case PAdjustType::SequentialSidak:
      if (!MCMV::IsMissing(pMin)) stats.fAdjustedSig = SidakAdjust(pMin, m);
      break;
    default:
      if (!MCMV::IsMissing(adjustedMin)) stats.fAdjustedSig = Clamp01(adjustedMin);
      break;
  }
  return status;
}

void QVRModelTests::Display(const MCComponentDisplay::DisplayContext& display) const {
  display.DisplayStart("QVRModelTests");
  display.DisplayDV("Parameter estimates", fvBeta);
  display.DisplaySM("Covariance matrix", fCovariance);
  display.DisplayS("Test type", QVR::DisplayText(fTestType));
  display.DisplayS("p-value adjustment method", QVR::DisplayText(fPAdjustType));
  display.DisplayD("Confidence level", fConfidenceLevel);
  display.DisplayD("Degrees of freedom", fDFForF);
  display.DisplayEnd("QVRModelTests");
}
