/*
 * Computes the final log-likelihood with one likelihood-only pass of a QVRStatFactory, keeping its
 * kernel and non-kernel sums and combining them into the value the settings ask for.
 */
#include "engine/passes/QVRSecondPostStatFactory.h"

#include "engine/design/QVRDesignMatrix.h"
#include "engine/settings/QVRSettings.h"
#include "host/math/MCMV.h"

QVRSecondPostStatFactory::QVRSecondPostStatFactory(QVRDesignMatrix& designMatrix)
    : fStat(designMatrix),
      fbKernelOnly(designMatrix.GetSettings().GetLLFuncType() == QVR::LogLikeType::Kernel),
      fKernel(MCMV::gMissingValue),
      fNonKernel(MCMV::gMissingValue),
      fLogLikelihood(MCMV::gMissingValue) {
  // The non-kernel sum must be switched on before any Compute, or the full form would lack its
  // constant part.
  fStat.SetWithNonKernel(true);
}

QVR::QVRStatus& QVRSecondPostStatFactory::Compute(QVR::QVRStatus& status, std::span<const double> beta, double phi) {
  // A failed pass therefore leaves all three values missing.
  fKernel = fNonKernel = fLogLikelihood = MCMV::gMissingValue;
  if (fStat.Compute(status, beta, phi, true, true).IsError()) return status;
  fKernel = fStat.GetLogLikelihood();
  fNonKernel = fStat.GetNonKernel();
  if (fbKernelOnly) {
    fLogLikelihood = fKernel;
  } else if (!MCMV::IsMissing(fNonKernel)) {
    // The full form needs both parts; a missing non-kernel sum leaves it missing.
    fLogLikelihood = fKernel + fNonKernel;
  }
  return status;
}
