/*
 * Gathers a fitted component's parameters, estimates, covariance, covariate means and, for the
 * negative binomial link, its fitted k into one marginals model, then computes every
 * marginal-means request of the settings from it. When the design is incomplete, one pass over the
 * records first collects the factor combinations that occur, and only then are the means computed.
 * A separate lookup returns one computed result by request position, or records a warning when
 * that position is out of range.
 */
#include "inference/emmeans/QVRComponentMarginals.h"

#include <algorithm>
#include <utility>

#include "engine/design/QVRDesignMatrix.h"
#include "engine/settings/QVRSettings.h"
#include "inference/QVROutputStats.h"
#include "inference/emmeans/QVRMarginals.h"
#include "inference/emmeans/QVRObservedCells.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

QVRStatus& ComputeComponentEmmeans(QVRStatus& status, const QVR::QVRSettings& settings,
                                   const std::vector<QVRRegrParameter>& parameters, const QVROutputStats& stats,
                                   double k, const QVRDesignMatrix& design, MCCommon::MultiPassRecordIter& records,
                                   QVR::QVRCancelChecker* cancel, QVR::QVRWarningList& warnings,
                                   std::vector<QVREmmeansResult>& results) {
  const auto p = static_cast<int32_t>(parameters.size());
  QVRMarginalsModel model;
  model.fpSettings = &settings;
  model.fvParameters = parameters;
  // The estimates are cut to the parameter count and padded with zeros: with 5 parameters and 4
  // reported estimates, the fifth estimate is 0.
  model.fvEstimates.assign(stats.fParamEstimates.begin(),
                           stats.fParamEstimates.begin() + std::min<size_t>(p, stats.fParamEstimates.size()));
  model.fvEstimates.resize(static_cast<size_t>(p), 0.0);
  model.fCovariance = stats.fCovariance;
  model.fvCovariateMeans = stats.fMeanValues;
  // The negative binomial link carries the distribution's k as fitted.
  if (settings.GetLinkType() == QVR::LinkType::NegativeBinomial) model.fLinkParameter = k;
  model.fbCompleteDesign = design.IsComplete();
  model.fpCancelChecker = cancel;
  // The observed cells are needed only when the design is incomplete; if collecting them fails,
  // the status is returned and `results` is left unchanged.
  if (!model.fbCompleteDesign &&
      CollectObservedCells(status, design, records, cancel, model.fvObservedCells).IsError())
    return status;
  return ComputeAllEmmeans(status, std::move(model), warnings, results);
}

const QVREmmeansResult* EmmeansResultAt(int32_t index, const std::vector<QVREmmeansResult>& results,
                                        QVR::QVRWarningList& warnings) {
  // Any index below 0 or at or past the result count, such as −1 or results.size(), is rejected,
  // and the bad index becomes the warning's detail.
  if (index < 0 || index >= static_cast<int32_t>(results.size())) {
    QVRStatus invalid(ErrorCode::InvalidEmmeansIndex, true);
    invalid.SetIntParam(0, index);
    QVR::AddWarning(invalid, warnings);
    return nullptr;
  }
  return &results[static_cast<size_t>(index)];
}
