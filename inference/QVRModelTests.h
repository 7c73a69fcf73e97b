// Wald tests of linear hypotheses Lβ = h on the fitted parameters: the
// overall test of a contrast matrix (model effect tests, marginal-means
// contrasts) and the test of a single contrast with its multiple-comparison
// adjustment and confidence limits.
//
// β holds every parameter (redundant ones as 0) and Σ is its covariance on
// the same positions (zero rows and columns for redundant parameters).
//
// Overall test of L with q rows:
//   d = Lβ − h, S = LΣL′, S⁻ its generalized inverse by Cholesky with the
//   relative pivot tolerance 1e-12 (rank r), W = d′S⁻d;
//   chi-square: statistic W on r degrees of freedom;
//   Wald F (ν the residual degrees of freedom, only when ν ≥ r):
//   F = (ν − r + 1)/(ν r)·W on (r, ν − r + 1) degrees of freedom.
// Nothing is computed when W < 0 or r < 1. "Used in Overall" is false when
// some rows of L depend on others (0 < r < q).
//
// Multiple-comparison adjustment of m comparisons (p the unadjusted value):
//   LSD p; Bonferroni min(1, m p); Sidak 1 − (1 − p)^m; the sequential
//   methods are adjusted by the caller over the ordered family.
#pragma once

#include <span>
#include <vector>

#include "engine/settings/QVREmmeansEnums.h"
#include "engine/settings/QVRStatus.h"
#include "host/math/MCRectMatrix.h"
#include "host/math/MCSymMatrix.h"
#include "inference/QVRTestStats.h"

namespace MCComponentDisplay {
class DisplayContext;
}

class QVRModelTests {
 public:
  // dfForF is ν of the Wald F test (ignored by the chi-square test);
  // confidenceLevel the level of the contrast limits (missing: no limits).
  QVRModelTests(std::vector<double> beta, MCSymMatrix covariance, QVR::StatTestType testType,
                QVR::PAdjustType adjustType, double confidenceLevel, double dfForF);

  // The overall Wald test of L (q rows, one column per parameter) against
  // the hypothesis vector h (empty: 0). LMatrixNCols (error, details: the
  // columns of L and the number of parameters) on a width mismatch;
  // LMatrixEmpty (warning) for an L without rows or columns.
  QVR::QVRStatus& TestLMatrix(QVR::QVRStatus& status, const MCRectMatrix& l, QVRTestStats& stats,
                              std::span<const double> hypothesis = {}) const;

  // The test of one contrast c = l′β with variance v = l′Σl among m
  // comparisons. Returns false, with the estimate (and, when withLimits,
  // both limits equal to c) recorded, when v ≤ 0.
  bool TestContrast(double estimate, double variance, int nComparisons, QVRTestStats& stats,
                    bool withLimits) const;

  // Critical value of the limits of one of m comparisons at level 1 − α:
  //   LSD        IdfStdNorm(0.5(1 − α) + 0.5)
  //   Bonferroni IdfStdNorm(1 − α/(2m))
  //   Sidak      IdfStdNorm(0.5(1 − α)^(1/m) + 0.5)
  // missing for the sequential methods (their limits are not defined).
  static double CriticalValue(QVR::PAdjustType method, double alpha, int nComparisons);

  const std::vector<double>& GetBeta() const { return fvBeta; }
  const MCSymMatrix& GetCovariance() const { return fCovariance; }
  QVR::StatTestType GetTestType() const { return fTestType; }
  QVR::PAdjustType GetPAdjustType() const { return fPAdjustType; }
  double GetConfidenceLevel() const { return fConfidenceLevel; }
  double GetDFForF() const { return fDFForF; }
  // A fresh record carrying this tester's test type and adjustment method.
  QVRTestStats NewTestStats() const;

  void Display(const MCComponentDisplay::DisplayContext& display) const;

 private:
  // Upper-tail probability of a statistic on df (and ν for F) degrees of freedom.
  double PValue(double statistic, double df, double df2) const;

  std::vector<double> fvBeta;       // "Parameter estimates"
  MCSymMatrix fCovariance;          // "Covariance matrix"
  QVR::StatTestType fTestType;      // "Test type"
  QVR::PAdjustType fPAdjustType;    // "p-value adjustment method"
  double fConfidenceLevel;          // "Confidence level"
  double fDFForF;                   // "Degrees of freedom"
};
