/*
 * Writes a developer display of one marginal-means request, with enumerations shown as code = text
 * through DisplayEnum.
 */
#include "engine/settings/QVREmmeansSpec.h"

#include "engine/settings/QVREnumDisplay.h"
#include "host/math/MCComponentDisplay.h"

namespace QVR {

void QVREmmeansSpec::Display(const MCComponentDisplay::DisplayContext& d) const {
  if (!d.IsOn()) return;
  d.DisplayStart("QVREmmeansSpec");
  d.DisplayIV("Factors", fvFactors);
  std::vector<int> covariates;
  std::vector<double> values;
  // The pairs are split into two parallel lists because the display takes vectors, so entry i of
  // each list belongs to pair i.
  for (const auto& [covariate, value] : fvCovariates) {
    covariates.push_back(covariate);
    values.push_back(value);
  }
  d.DisplayIV("Covariates", covariates);
  d.DisplayDV("Values", values);
  d.DisplayIV("Compare factors (-1 means 'not set')", fvCompareFactors);
  DisplayEnum(d, "Contrast type", fContrastType);
  d.DisplayI("Contrast reference category", fContrastRefCat);
  d.DisplayDV("Metric value list", fvMetric);
  DisplayEnum(d, "p-value adjustment method", fPAdjustType);
  DisplayEnum(d, "Scale", fScale);
  d.DisplayEnd("QVREmmeansSpec");
}

} // namespace QVR
