/*
 * Builds the regression block of the robust covariance, in design and original coordinates, from
 * the fit's model-based covariance and a middle matrix of score outer products. The status and
 * both outputs are cleared first. As a result, every early return leaves both matrices empty
 * unless the perfect-fit branch filled them.
 */
#include "inference/robust/QVRRobustCovariance.h"

#include "engine/design/QVRDesignMatrix.h"
#include "engine/optimizer/QVROptimizerForQVRM.h"
#include "engine/passes/QVRRobustMiddle.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

QVRStatus& ComputeRobustCovariance(QVRStatus& status, QVROptimizerForQVRM& fit, MCSymMatrix& design,
                                   MCSymMatrix& original) {
  status = QVRStatus();
  design = MCSymMatrix();
  original = MCSymMatrix();
  const QVRStatus failed(ErrorCode::ComputeCovarianceFailed, true);
  const int32_t p = fit.GetNParams();
  const int32_t q = fit.GetNEstimated();
  const MCSymMatrix& inverse = fit.GetCovariance();
  // The model-based covariance must span all q estimated parameters, β plus any ancillary one,
  // before any block can be taken from it.
  if (inverse.GetNRows() != q) return status = failed;
  // A perfect fit (φ = 0) has no information to form a sandwich with: the
  // statistics are those of the model-based covariance, which holds what
  // the fit could say there.
  if (!(fit.GetScale() > 0.0)) {
    // Only the first p rows and columns (β) are kept. If either extraction fails, both matrices
    // are emptied again, because the first may already have been filled.
    if (!inverse.ExtractFirstNRows(p, design) || !fit.GetOriginalCovariance().ExtractFirstNRows(p, original)) {
      design = MCSymMatrix();
      original = MCSymMatrix();
      return status = failed;
    }
    return status;
  }
  QVRDesignMatrix& designMatrix = fit.GetDesignMatrix();
  QVRRobustMiddle middle(designMatrix, fit.GetLLGradHessian().GetStatFactory().GetFamily());
  QVRStatus pass;
  middle.Compute(pass, fit.GetEstimates(), fit.GetScale(), fit.GetFinalRedundancy(), fit.HasExtraParameter());
  // A cancellation is passed through unchanged, while any other error of the pass becomes the
  // generic warning.
  if (pass.IsCancelled()) return status = pass;
  if (pass.IsError()) return status = failed;
  MCSymMatrix sandwich;
  if (!inverse.ComputeSandwich(middle.GetMiddle(), sandwich)) return status = failed;
  if (!sandwich.ExtractFirstNRows(p, design)) return status = failed;
  // Without a transform, the design coordinates are already the original ones. Otherwise R Σ R′
  // maps them, and if that fails the design matrix is emptied too.
  if (!designMatrix.IsTransformed()) {
    original = design;
  } else if (!design.ComputeRSRTrans(designMatrix.GetTransformR(), original)) {
    design = MCSymMatrix();
    return status = failed;
  }
  return status;
}
