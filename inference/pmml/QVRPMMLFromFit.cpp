/*
 * Copies the fit's settings, parameters, estimates, redundancy, counts, optional covariance and
 * negative binomial k into a QVRPMMLModel, then lets QVRPMMLExporter write it to the stream.
 */
#include "inference/pmml/QVRPMMLFromFit.h"

#include <algorithm>

#include "export/QVRPMMLExporter.h"

QVR::QVRStatus& ExportFittedPMML(QVR::QVRStatus& status, const QVRPMMLFit& fit, const QVRPMMLMetadata& metadata,
                                 std::ostream& output, bool withCovariance) {
  const QVROutputStats& stats = *fit.fpStats;
  QVRPMMLModel model;
  model.fpSettings = fit.fpSettings;
  model.fpParameters = fit.fpParameters;
  // Only as many estimates as there are parameters are copied, and never more than the statistics
  // hold.
  const size_t n = std::min(stats.fParamEstimates.size(), fit.fpParameters->size());
  model.fvEstimates.assign(stats.fParamEstimates.begin(), stats.fParamEstimates.begin() + static_cast<long>(n));
  model.fNonRedundant = fit.fInitialRedundancy;
  model.fpCovariance = withCovariance ? &stats.fCovariance : nullptr;
  model.fbRobustCovariance = fit.fbRobustCovariance;
  // k is set only for the negative binomial; other distributions leave the model's own default.
  if (fit.fpSettings->GetDistType() == QVR::DistributionType::NegativeBinomial) model.fNegBinK = fit.fK;
  model.fpCounts = &stats.fFactorCounts;
  model.fbGEE = fit.fbGEE;
  QVRPMMLExporter exporter(model, metadata);
  return exporter.Export(status, output);
}
