/*
 * Chooses which log-likelihood of a fit the likelihood-ratio tests compare, and the constant that
 * turns that kernel value into the form the settings display. Both choices follow the scale type.
 */
#include "inference/lr/QVRLRFitValues.h"

#include "engine/optimizer/QVROptimizerForQVRM.h"
#include "engine/settings/QVRSettings.h"

bool IsScaleFromDevianceOrPearson(const QVR::QVRSettings& settings) {
  return settings.GetScaleType() == QVR::ScaleType::Deviance || settings.GetScaleType() == QVR::ScaleType::Pearson;
}

double TestLogLikelihood(const QVROptimizerForQVRM& fit) {
  return IsScaleFromDevianceOrPearson(fit.GetSettings()) ? fit.GetLogLikelihoodScaleFixed() : fit.GetLogLikelihood();
}

double ShownLogLikelihoodConstant(const QVROptimizerForQVRM& fit, bool atTestScale) {
  // The kernel form is displayed as it is.
  if (fit.GetSettings().GetLLFuncType() == QVR::LogLikeType::Kernel) return 0.0;
  const bool atScale = atTestScale && IsScaleFromDevianceOrPearson(fit.GetSettings());
  const double full = atScale ? fit.GetFullLogLikelihoodScaleFixed() : fit.GetFullLogLikelihood();
  const double kernel = atScale ? fit.GetLogLikelihoodScaleFixed() : fit.GetLogLikelihood();
  if (MCMV::IsMissing(full) || MCMV::IsMissing(kernel)) return MCMV::gMissingValue;
  // The full value minus the kernel at one scale is what the display adds back.
  return full - kernel;
}
