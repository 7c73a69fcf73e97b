/*
 * Forms trace(Ω_I V_R) from the product of the independence information and the robust covariance,
 * then the two criteria from that trace, the stored QBetaI and fD. QIC and the trace stay missing
 * until Compute succeeds, and QICU is also set only by Compute or ComputeQICU.
 */
#include "gee/quasilikelihood/GEEGoodnessOfFit.h"

#include "host/math/MCComponentDisplay.h"
#include "host/math/MCRectMatrix.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

GEEGoodnessOfFit::GEEGoodnessOfFit(const QVR::QVRSettings& settings, double qBetaI, const MCBitSet& nonRedundant,
                                   int32_t nParams)
    : fSettings(settings), fQBetaI(qBetaI), fD(nonRedundant.InRange(0, nParams)) {}

QVRStatus& GEEGoodnessOfFit::Compute(QVRStatus& status, const MCSymMatrix& omegaI, const MCSymMatrix& robust) {
  // Reset first, so an error from an earlier call does not carry over.
  status = QVRStatus();
  MCRectMatrix product;
  // Matrices of different orders are rejected before the product is attempted; on either failure
  // both criteria keep their previous values.
  if (omegaI.GetNRows() != robust.GetNRows() || !omegaI.ComputeSS(robust, product))
    return status = QVRStatus(ErrorCode::PostEstimation, false);
  fTrace = 0.0;
  // Only the diagonal of the product is needed; for example, diagonal 1.5 and 0.5 give a trace of
  // 2.
  for (int j = 0; j < product.GetNRows(); ++j) fTrace += product.GetElem(j, j);
  ComputeQIC();
  ComputeQICU();
  return status;
}

void GEEGoodnessOfFit::ComputeQIC() {
  if (MCMV::IsMissing(fQBetaI) || MCMV::IsMissing(fTrace)) return;
  // Example: trace 3 and QBetaI −10 give QIC = 2 (3 + 10) = 26.
  fQIC = 2.0 * (fTrace - fQBetaI);
}

void GEEGoodnessOfFit::ComputeQICU() {
  if (MCMV::IsMissing(fQBetaI)) return;
  // The count of non-redundant parameters takes the place of the trace; fD 3 and QBetaI −10 give
  // 26.
  fQICU = 2.0 * (static_cast<double>(fD) - fQBetaI);
}

void GEEGoodnessOfFit::Display(const MCComponentDisplay::DisplayContext& display) const {
  display.DisplayStart("GEEGoodnessOfFit");
  display.DisplayD("QBetaI", fQBetaI);
  display.DisplayD("QIC", fQIC);
  display.DisplayD("QICU", fQICU);
  display.DisplayI("fD", fD);
  display.DisplayD("trace", fTrace);
  display.DisplayEnd("GEEGoodnessOfFit");
}
