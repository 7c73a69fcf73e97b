/*
 * Holds what every estimation shares once it is fitted: the constructor reads the design matrix's
 * settings, and sizes the β vectors to p zeros. Invert turns an information matrix into its
 * generalized inverse, its set of non-redundant rows and the Newton step. GetTransformMaps and
 * BackTransform carry the working-coordinate results back to the original columns. Report records
 * which iteration was reported and, with a listener, sends the original-scale estimates to it.
 */
#include "engine/optimizer/QVROptimizer.h"

#include "engine/ProgressListener.h"
#include "engine/design/QVRDesignMatrix.h"
#include "engine/settings/QVRSettings.h"
#include "engine/passes/QVRStatFactoryFamily.h"
#include "host/math/MCMV.h"

namespace {
// Double-precision machine epsilon, scaled by the matrix order to set the zeroing threshold of the
// inverse's off-diagonal elements.
constexpr double kEpsilon = 2.220446049250313e-16;
} // namespace

QVROptimizer::QVROptimizer(QVRDesignMatrix& designMatrix)
    : fSettings(designMatrix.GetSettings()),
      fpStopProcessor(designMatrix.GetSettings().GetStopProcessor()),
      fpListener(designMatrix.GetSettings().GetModelListener()),
      fNParams(designMatrix.GetParamSize()),
      fbPhiMLE(::IsScaleEstimated(designMatrix.GetSettings())),
      fbKMLE(::IsKEstimated(designMatrix.GetSettings())),
      fDesignMatrix(designMatrix),
      fvInitParams(designMatrix.GetSettings().GetInitParams()) {
  // Only β and its copies are sized here; the gradient, Hessian and step stay empty until a fit
  // fills them.
  const size_t p = static_cast<size_t>(fNParams);
  fvBeta.assign(p, 0.0);
  fvBetaOrig.assign(p, 0.0);
  fvBetaPrev.assign(p, 0.0);
}

QVROptimizer::~QVROptimizer() = default;

int32_t QVROptimizer::GetNNonRedundant() const {
  // Counts only the first p positions, so a set bit for log φ or log k at position p is not
  // included.
  return fFinalRedunInfo.InRange(0, fNParams);
}

bool QVROptimizer::Invert(const MCSymMatrix& hessian, std::span<const double> gradient, MCSymMatrix& inverse,
                          MCBitSet& nonRedundant, std::vector<double>& step) const {
  const int32_t n = hessian.GetNRows();
  // A gradient whose length differs from the Hessian's order fails before any work, leaving the
  // outputs untouched.
  if (n != static_cast<int32_t>(gradient.size())) return false;
  if (n == 0) {
    inverse.SetNRows(0);
    nonRedundant = MCBitSet();
    step.clear();
    return true;
  }
  const double tol = fSettings.GetSingularTol();
  std::vector<double> diag;
  if (n >= 2) {
    hessian.GetNCheckDiagonal(1.0, diag);
  } else {
    hessian.GetDiagonal(diag);
  }
  if (hessian.CholInverse(diag, tol, inverse, &nonRedundant) < 0) return false;
  // For n = 3 the threshold is 3 × 2.22e-16 ≈ 6.7e-16, so rounding residue off the diagonal
  // becomes exactly 0.
  inverse.ZeroOutNonDiag(static_cast<double>(n) * kEpsilon);
  return inverse.ComputeSV(gradient, step);
}

void QVROptimizer::GetTransformMaps(MCRectMatrix& r, MCRectMatrix& t) const {
  const int32_t p = fNParams;
  const int32_t n = GetNEstimated();
  r.SetNRowsCols(n, n);
  t.SetNRowsCols(n, n);
  const MCRectMatrix& dr = fDesignMatrix.GetTransformR();
  const MCRectMatrix& dt = fDesignMatrix.GetTransformT();
  for (int32_t i = 0; i < p; ++i) {
    for (int32_t j = 0; j < p; ++j) {
      r.SetElem(i, j, dr.GetElem(i, j));
      t.SetElem(i, j, dt.GetElem(i, j));
    }
  }
  // log φ and log k are not transformed.
  if (n > p) {
    // With n = p + 1 the last coordinate maps to itself, because log φ and log k have no design
    // columns to transform.
    r.SetElem(p, p, 1.0);
    t.SetElem(p, p, 1.0);
  }
}

void QVROptimizer::ToOriginal(std::span<const double> beta, std::vector<double>& original) const {
  // A β whose length is not R's column count is copied unchanged rather than multiplied.
  if (!fDesignMatrix.IsTransformed() || fDesignMatrix.GetTransformR().GetNCols() != static_cast<int>(beta.size())) {
    original.assign(beta.begin(), beta.end());
    return;
  }
  fDesignMatrix.GetTransformR().ComputeRV(beta, original);
}

bool QVROptimizer::BackTransform() {
  if (!fDesignMatrix.IsTransformed()) {
    fvBetaOrig = fvBeta;
    fvGradientOrig = fvGradient;
    fHessianOrig = fHessian;
    fInverseOrig = fInverse;
    return true;
  }
  // β = R β̃; the log-likelihood is the same function of either, so its
  // gradient is T′g̃ and its information T′H̃T, and the covariance R Σ̃ R′.
  MCRectMatrix r;
  MCRectMatrix t;
  GetTransformMaps(r, t);
  const int32_t n = GetNEstimated();
  if (!fDesignMatrix.GetTransformR().ComputeRV(fvBeta, fvBetaOrig)) return false;
  // Results of another order are copied unchanged instead of failing the product, such as a
  // gradient that holds no entries yet.
  if (static_cast<int32_t>(fvGradient.size()) == n) {
    if (!t.ComputeVR(fvGradient, fvGradientOrig)) return false;
  } else {
    fvGradientOrig = fvGradient;
  }
  if (fHessian.GetNRows() == n) {
    if (!fHessian.ComputeRTransSR(t, fHessianOrig)) return false;
  } else {
    fHessianOrig = fHessian;
  }
  if (fInverse.GetNRows() == n) {
    if (!fInverse.ComputeRSRTrans(r, fInverseOrig)) return false;
  } else {
    fInverseOrig = fInverse;
  }
  return true;
}

void QVROptimizer::Report(int32_t iteration, int32_t stepHalvings, double loglike, int32_t badRecords,
                          bool goodCase, bool testRow) {
  // These flags are set before the listener check, so HasReportedIteration and the last reported
  // case validity hold even when no listener is attached.
  fbReported = true;
  fbAnyReported = true;
  fLastReportedBad = badRecords;
  fbLastReportedGood = goodCase;
  if (fpListener == nullptr) return;
  ToOriginal(fvBeta, fvReportEstimates);
  // k appears in a report only under the negative binomial; other distributions report the missing
  // value.
  const double k = fSettings.GetDistType() == QVR::DistributionType::NegativeBinomial ? fK : MCMV::gMissingValue;
  const int64_t now = QVR::QVRReporter::NowMilliseconds();
  if (testRow) {
    fReporter.FillLRTest(iteration, fReportIndex, fPhi, k, loglike, now, fvReportEstimates, badRecords, goodCase);
  } else {
    fReporter.FillEstimation(iteration, stepHalvings, fPhi, k, loglike, now, fvReportEstimates, badRecords, goodCase);
  }
  fpListener->OnProgress(fReporter);
}
