/*
 * Builds one model term step by step. AddFactor and AddCovariate each append to their own list
 * and, in the same step, to the main vector, so the main vector keeps the written interleaving of
 * factors and covariates. All queries search these lists linearly.
 */
#include "engine/design/QVRModelEffect.h"

#include <algorithm>

#include "host/math/MCComponentDisplay.h"

namespace QVR {

bool QVRModelEffect::AddFactor(int32_t column, int32_t nestingLevel) {
  // A repeated factor, or a column already used as a covariate, is refused, so each column keeps a
  // single role in the effect.
  if (column < 0 || nestingLevel < 0 || HasFactor(column) || HasCovariate(column)) return false;
  fvFactorsInEffect.push_back(column);
  fvNestingLevels.push_back(nestingLevel);
  fvMainVector.push_back(column);
  return true;
}

bool QVRModelEffect::AddCovariate(int32_t column) {
  // Only the factors are checked, so a covariate may repeat: x*x stores x twice, and
  // GetCovariateMultiplicity then gives 2.
  if (column < 0 || HasFactor(column)) return false;
  fvCovariatesInEffect.push_back(column);
  fvMainVector.push_back(column);
  return true;
}

bool QVRModelEffect::HasFactor(int32_t column) const {
  return std::find(fvFactorsInEffect.begin(), fvFactorsInEffect.end(), column) !=
         fvFactorsInEffect.end();
}

bool QVRModelEffect::HasCovariate(int32_t column) const {
  return std::find(fvCovariatesInEffect.begin(), fvCovariatesInEffect.end(), column) !=
         fvCovariatesInEffect.end();
}

int32_t QVRModelEffect::GetCovariateMultiplicity(int32_t column) const {
  return static_cast<int32_t>(
      std::count(fvCovariatesInEffect.begin(), fvCovariatesInEffect.end(), column));
}

int32_t QVRModelEffect::GetNestingLevel(int32_t column) const {
  const auto it = std::find(fvFactorsInEffect.begin(), fvFactorsInEffect.end(), column);
  // fvNestingLevels runs parallel to fvFactorsInEffect, so the found factor's offset indexes its
  // level; a covariate or an unknown column reports 0.
  return it == fvFactorsInEffect.end() ? 0 : fvNestingLevels[static_cast<size_t>(it - fvFactorsInEffect.begin())];
}

void QVRModelEffect::Display(const MCComponentDisplay::DisplayContext& d) const {
  if (!d.IsOn()) return;
  d.DisplayStart("QVRModelEffect");
  d.DisplayIV("Factors in effect", fvFactorsInEffect);
  d.DisplayIV("Nesting levels", fvNestingLevels);
  d.DisplayIV("Covariates in effect", fvCovariatesInEffect);
  d.DisplayB("Covariate(s) nested within factor(s) e.g. cov(fac) indicator", fbCovNested);
  d.DisplayIV("The main vector", fvMainVector);
  d.DisplayEnd("QVRModelEffect");
}

} // namespace QVR
