// One request for estimated marginal means: the factors whose cells get a
// mean, the values at which covariates are held, and the optional comparison
// of the levels of one factor of the request by a contrast with a
// multiple-comparison adjustment.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/settings/QVREmmeansEnums.h"

namespace MCComponentDisplay {
class DisplayContext;
}

namespace QVR {

struct QVREmmeansSpec {
  // Factor columns; the cells are the combinations of their categories.
  std::vector<int32_t> fvFactors;
  // (covariate column, value) pairs; the missing value stands for the
  // covariate's mean.
  std::vector<std::pair<int32_t, double>> fvCovariates;
  // The first entry is the factor whose levels are compared, -1 for none.
  std::vector<int32_t> fvCompareFactors;
  ContrastType fContrastType = ContrastType::Pairwise;
  // Category code of the reference level of the simple contrast, -1 when not set.
  int32_t fContrastRefCat = -1;
  // Metric of the polynomial contrast (empty: equally spaced levels).
  std::vector<double> fvMetric;
  PAdjustType fPAdjustType = PAdjustType::LSD;
  EmmeansScale fScale = EmmeansScale::Original;

  // The compared factor, -1 when the request compares nothing.
  int32_t GetCompareFactor() const { return fvCompareFactors.empty() ? -1 : fvCompareFactors[0]; }

  // Developer display of every field.
  void Display(const MCComponentDisplay::DisplayContext& display) const;

  bool operator==(const QVREmmeansSpec& other) const = default;
};

} // namespace QVR
