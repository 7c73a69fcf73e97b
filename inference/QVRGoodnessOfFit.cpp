/*
 * Holds the statistics of one fit, all fixed at construction, and derives each goodness-of-fit
 * figure from them only when it is asked for. Scaled and PerDF are the two shared divisions. Each
 * one returns the missing value rather than dividing by a missing, zero or negative divisor. The
 * information criteria also return missing whenever the log-likelihood or N′ makes their formula
 * undefined.
 */
#include "inference/QVRGoodnessOfFit.h"

#include <cmath>

#include "engine/settings/QVREnumText.h"
#include "engine/settings/QVRSettings.h"
#include "engine/passes/QVRStatFactoryFamily.h"
#include "host/math/MCComponentDisplay.h"

namespace {
constexpr double kMissing = MCMV::gMissingValue;
}

// fbScaleEstimated is evaluated once here from the settings, so later changes to the settings do
// not move the degrees of freedom.
QVRGoodnessOfFit::QVRGoodnessOfFit(const QVR::QVRSettings& settings, double deviance, double pearson, double phi,
                                   double logLikelihood, double n, double nPrime, int32_t k)
    : fDeviance(deviance),
      fPearson(pearson),
      fPhi(phi),
      fLogLikelihood(logLikelihood),
      fN(n),
      fNPrime(nPrime),
      fK(k),
      fDistType(settings.GetDistType()),
      fScaleType(settings.GetScaleType()),
      fDistParamType(settings.GetDistParamType()),
      fbScaleEstimated(IsScaleEstimated(settings)) {}

double QVRGoodnessOfFit::GetDegreesOfFreedom() const {
  // Take N = 100 and k = 4, where k counts a maximum likelihood scale: df is 97 rather than 96,
  // because the scale is not a regression parameter.
  return fbScaleEstimated ? fN - fK + 1.0 : fN - fK;
}

double QVRGoodnessOfFit::Scaled(double sum) const {
  // Writing the test as !(fPhi > 0.0) also rejects NaN, since NaN fails every comparison; a plain
  // fPhi <= 0.0 would let it through.
  if (MCMV::IsMissing(sum) || MCMV::IsMissing(fPhi) || !(fPhi > 0.0)) return kMissing;
  return sum / fPhi;
}

double QVRGoodnessOfFit::PerDF(double sum) const {
  const double df = GetDegreesOfFreedom();
  // The same negated comparison rejects a df that is zero, negative or NaN.
  if (MCMV::IsMissing(sum) || !(df > 0.0)) return kMissing;
  return sum / df;
}

double QVRGoodnessOfFit::GetAIC() const {
  if (MCMV::IsMissing(fLogLikelihood)) return kMissing;
  return -2.0 * fLogLikelihood + 2.0 * fK;
}

double QVRGoodnessOfFit::GetAICC() const {
  const double denominator = fNPrime - fK - 1.0;
  if (MCMV::IsMissing(fLogLikelihood) || !(denominator > 0.0)) return kMissing;
  // With N′ = 50 and k = 4 the denominator is 45, so the penalty is 2·4·50/45 ≈ 8.89, against 8
  // for the AIC.
  return -2.0 * fLogLikelihood + 2.0 * fK * fNPrime / denominator;
}

double QVRGoodnessOfFit::GetBIC() const {
  if (MCMV::IsMissing(fLogLikelihood) || !(fNPrime > 0.0)) return kMissing;
  // std::log is the natural log: with N′ = 100 and k = 3 the penalty is 3·4.605 ≈ 13.8.
  return -2.0 * fLogLikelihood + fK * std::log(fNPrime);
}

double QVRGoodnessOfFit::GetCAIC() const {
  if (MCMV::IsMissing(fLogLikelihood) || !(fNPrime > 0.0)) return kMissing;
  return -2.0 * fLogLikelihood + fK * (std::log(fNPrime) + 1.0);
}

void QVRGoodnessOfFit::Display(const MCComponentDisplay::DisplayContext& display) const {
  display.DisplayStart("QVRGoodnessOfFit");
  display.DisplayD("fDeviance", fDeviance);
  display.DisplayD("fPearson", fPearson);
  display.DisplayD("fPhi", fPhi);
  display.DisplayD("Log likelihood", fLogLikelihood);
  display.DisplayD("N", fN);
  display.DisplayD("N'", fNPrime);
  display.DisplayI("k", fK);
  display.DisplayS("fDistType", QVR::DisplayText(fDistType));
  display.DisplayS("Scale type", QVR::DisplayText(fScaleType));
  display.DisplayS("Distribution parameter type", QVR::DisplayText(fDistParamType));
  display.DisplayEnd("QVRGoodnessOfFit");
}
