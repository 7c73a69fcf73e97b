// What one regression parameter stands for: the effect it belongs to, the
// category of each of the effect's factors that its design column picks, and
// the covariates of the product with their powers. An intercept has no
// factors and no covariates (effect index −1); a threshold of the ordinal
// multinomial has neither either and names its target response category.
#pragma once

#include "host/math/MCComponentDisplay.h"

#include <cstdint>
#include <vector>

struct QVRRegrParameter {
  int32_t fEffectIndex = -1;                    // "Index of the effect"
  std::vector<int32_t> fvFactors;               // "The factors" (columns)
  std::vector<int32_t> fvCategories;            // "Categories", one per factor
  std::vector<int32_t> fvNestingLevels;         // "Factor nesting levels"
  std::vector<int32_t> fvCovariates;            // "Covariates" (distinct columns)
  std::vector<int32_t> fvCovariateMultiplicities;  // "Covariate multiplicities"
  int32_t fTargetCategory = -1;                 // "Target category" (thresholds only)

  void Display(const MCComponentDisplay::DisplayContext& display) const;
  bool IsThreshold() const { return fTargetCategory >= 0; }
  bool IsIntercept() const { return fEffectIndex < 0 && fTargetCategory < 0; }
};
