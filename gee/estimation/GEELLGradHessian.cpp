/*
 * Adapts the optimizer to the evaluator interface. Compute and ComputeWithMiddle both go through
 * Pass, which has the optimizer re-estimate R and run one pass at β with the stored φ. Pass then
 * copies the gradient, the information and, on request, the middle matrix out of the optimizer's
 * stat factory.
 */
#include "gee/estimation/GEELLGradHessian.h"

#include "engine/settings/QVRSettings.h"
#include "gee/estimation/GEEOptimizer.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

GEELLGradHessian::GEELLGradHessian(GEEOptimizer& optimizer)
    : fOptimizer(optimizer), fPhi(optimizer.GetScale()), fK(optimizer.GetK()) {}

QVROptimizer* GEELLGradHessian::GetOptimizer() const { return &fOptimizer; }

// The stat factory sees k first. The working correlation and fK change only when the factory
// accepts it, so a rejected k leaves all three at their old value.
bool GEELLGradHessian::SetK(double k) {
  if (!fOptimizer.GetStatFactory().SetK(k)) return false;
  fOptimizer.GetWorkCorrelationObject().SetDistParam(k);
  fK = k;
  return true;
}

QVRStatus& GEELLGradHessian::Pass(QVRStatus& status, std::span<const double> beta, bool middle) {
  status = QVRStatus();
  if (static_cast<int32_t>(beta.size()) != fOptimizer.GetNParams()) return status = QVRStatus(ErrorCode::InternalError, false);
  fOptimizer.Evaluate(status, beta, fPhi, middle);
  GEEStatFactory& pass = fOptimizer.GetStatFactory();
  // The bad-record count is copied before the error check, so it also describes a failed pass.
  fNBadRecords = pass.GetNBadRecords();
  if (status.IsError()) return status;
  fvGradient = pass.GetGradient();
  fHessian = pass.GetHessian();
  if (middle) fMiddle = pass.GetMiddle();
  if (static_cast<int32_t>(fvGradient.size()) != static_cast<int32_t>(beta.size()) ||
      fHessian.GetNRows() != static_cast<int32_t>(beta.size()))
    return status = QVRStatus(ErrorCode::InternalError, false);
  return status;
}

QVRStatus& GEELLGradHessian::Compute(QVRStatus& status, std::span<const double> beta, double phi, bool) {
  // A φ that is not positive, such as 0 or missing, keeps the stored value.
  if (phi > 0.0) fPhi = phi;
  return Pass(status, beta, false);
}

QVRStatus& GEELLGradHessian::ComputeWithMiddle(QVRStatus& status, std::span<const double> beta) {
  return Pass(status, beta, true);
}
