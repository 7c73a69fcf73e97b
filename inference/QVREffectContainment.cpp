/*
 * Decides containment by first requiring strictly more terms, then checking that b has each factor
 * and covariate of a. An effect never contains itself or any other effect with the same number of
 * terms.
 */
#include "inference/QVREffectContainment.h"

#include <algorithm>

#include "engine/design/QVRModelEffect.h"

bool EffectContains(const QVR::QVRModelEffect& b, const QVR::QVRModelEffect& a) {
  if (b.GetNTerms() <= a.GetNTerms()) return false;
  const auto& factors = a.GetFactors();
  const auto& covariates = a.GetCovariates();
  return std::all_of(factors.begin(), factors.end(), [&](int32_t f) { return b.HasFactor(f); }) &&
         std::all_of(covariates.begin(), covariates.end(), [&](int32_t c) { return b.HasCovariate(c); });
}
