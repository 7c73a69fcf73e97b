// A fitted model as the PMML exporter takes it: what any component (the
// ordinary one or the repeated-measures one) hands over for its document.
// Everything is on the original scale of the parameters, in the component's
// parameter order. The pointers are not owned and must outlive the export.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/design/QVRFactorCounts.h"
#include "engine/design/QVRRegrParameter.h"
#include "engine/settings/QVRSettings.h"
#include "host/math/MCBitSet.h"
#include "host/math/MCMV.h"
#include "host/math/MCSymMatrix.h"

struct QVRPMMLModel {
  const QVR::QVRSettings* fpSettings = nullptr;
  const std::vector<QVRRegrParameter>* fpParameters = nullptr;
  // One estimate per parameter, as fitted (thresholds first in an ordinal
  // multinomial model, whose location enters as θ_j − x′β).
  std::vector<double> fvEstimates;
  // The parameters that were estimated (not aliased) as the fit first found
  // them; a parameter outside the set is written with df 0.
  MCBitSet fNonRedundant;
  // The covariance matrix of the estimates, null when none is to be written.
  const MCSymMatrix* fpCovariance = nullptr;
  // Whether that matrix is the robust (sandwich) estimator.
  bool fbRobustCovariance = false;
  // The negative binomial k as fitted (estimated or fixed); the Tweedie
  // power comes from the settings.
  double fNegBinK = MCMV::gMissingValue;
  // Weighted case counts of the factor and response categories; a category
  // without cases is not listed. Null: every category is listed.
  const QVRFactorCounts* fpCounts = nullptr;
  // A repeated-measures (GEE) fit.
  bool fbGEE = false;
};
