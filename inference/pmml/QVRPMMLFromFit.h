// The PMML document of a fitted model, from what a component's output
// statistics hold: the estimates and the covariance on the original scale
// of the parameters (back-transformed when the data were), the weighted
// category counts, the df of each parameter from the fit's initial
// redundancy, and the negative binomial k of the fit. Shared by the
// ordinary component and the repeated-measures one.
#pragma once

#include <ostream>
#include <vector>

#include "engine/design/QVRRegrParameter.h"
#include "engine/settings/QVRSettings.h"
#include "engine/settings/QVRStatus.h"
#include "export/QVRPMMLMetadata.h"
#include "host/math/MCBitSet.h"
#include "inference/QVROutputStats.h"

struct QVRPMMLFit {
  const QVR::QVRSettings* fpSettings = nullptr;
  const std::vector<QVRRegrParameter>* fpParameters = nullptr;
  const QVROutputStats* fpStats = nullptr;
  MCBitSet fInitialRedundancy;
  double fK = 0.0;
  // The covariance in fpStats is the robust (sandwich) estimator.
  bool fbRobustCovariance = false;
  bool fbGEE = false;
};

// Writes the document (QVRPMMLExporter), with the covariance matrix when
// `withCovariance`; the exporter's status.
QVR::QVRStatus& ExportFittedPMML(QVR::QVRStatus& status, const QVRPMMLFit& fit, const QVRPMMLMetadata& metadata,
                                 std::ostream& output, bool withCovariance);
