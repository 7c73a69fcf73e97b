/*
 * Fills the output record from a finished fit, its inference results and an optional omnibus test,
 * and prints it through a display context. Most fields are copies, but the Hessian pointer holds
 * the address of the fit's Hessian and the two model-test pointers come from the inference, so the
 * record must not be read after those objects are gone. Display prints only part of the record:
 * the parameters, their statistics, the correlation, the criteria inputs, the data and factor
 * summaries and the profile-likelihood results are not printed.
 */
#include "inference/QVROutputStats.h"

#include "engine/design/QVRDesignMatrix.h"
#include "engine/settings/QVRSettings.h"
#include "host/math/MCComponentDisplay.h"
#include "inference/QVRInference.h"
#include "inference/QVROmnibusTest.h"

QVROutputStats::QVROutputStats(const QVROptimizerForQVRM& fit, const QVRInference& inference,
                               const QVROmnibusTest* omnibus, const std::vector<QVRRegrParameter>& parameters) {
  const QVRDesignMatrix& design = fit.GetDesignMatrix();
  // One mean per entry of the design's covariate statistics, kept in that order.
  for (const DataStat& covariate : design.GetDataStatistics().fvCovariates) fMeanValues.push_back(covariate.fMean);
  fParamStats = inference.GetParameterStats();
  for (const QVRRegrParameterStats& stats : fParamStats) fParamEstimates.push_back(stats.fEstimate);
  // When the inference has no parameter statistics, the estimates fall back to the fit's
  // original-scale estimates, so the vector is empty only when both sources are.
  if (fParamEstimates.empty()) fParamEstimates = fit.GetOriginalEstimates();
  fParameters = parameters;

  const QVRGoodnessOfFit& gof = inference.GetGoodnessOfFit();
  fPopulationSize = gof.GetN();
  fNPrime = gof.GetNPrime();
  fNCriteriaParams = gof.GetK();
  fNDegFreedom = gof.GetDegreesOfFreedom();
  fCovariance = inference.GetCovariance();
  fCorrelation = inference.GetCorrelation();
  fDeviance = gof.GetDeviance();
  fScaleDeviance = gof.GetScaledDeviance();
  fDevianceByDegFreedom = gof.GetDeviancePerDF();
  fPearsonChiSquare = gof.GetPearson();
  fScalePearsonChiSquare = gof.GetScaledPearson();
  fPearsonChiSquareByDegFreedom = gof.GetPearsonPerDF();
  fLogLikehood = fit.GetReportedLogLikelihood();
  // The same kernel-or-full choice that the omnibus test makes for its log-likelihoods, so this
  // value and the omnibus statistic rest on the same form.
  fLogLikehoodScaleFixed = fit.GetSettings().GetLLFuncType() == QVR::LogLikeType::Kernel
                               ? fit.GetLogLikelihoodScaleFixed()
                               : fit.GetFullLogLikelihoodScaleFixed();
  fAIC = gof.GetAIC();
  fAICC = gof.GetAICC();
  fBIC = gof.GetBIC();
  fCAIC = gof.GetCAIC();
  // Only the address is kept: the record depends on the fit outliving it.
  fpHessianMatrix = &fit.GetOriginalHessian();
  fGradientVector = fit.GetOriginalGradient();
  fpTypeIModelTestStats = inference.GetTypeIModelTestStats();
  fpTypeIIIModelTestStats = inference.GetTypeIIIModelTestStats();
  fvPLCIStatuses = inference.GetPLCIStatuses();
  fvPLCIIterations = inference.GetPLCIIterations();
  fRedundancy = fit.GetFinalRedundancy();
  fFactorCounts = design.GetFactorCounts();
  fEventsCount = design.GetEventsCount();
  fDataStats = design.GetDataStatistics();

  // The whole result is kept for its directional p-values; its statistic, p-value and degrees of
  // freedom are also copied into separate fields for display.
  fLagrangeMultResults = fit.GetLagrangeMultiplierResults();
  fLagrangeMultDist = fLagrangeMultResults.fStatistic;
  fLagrangeMultSig = fLagrangeMultResults.fPValue;
  fLagrangeMultDF = fLagrangeMultResults.fDegreesOfFreedom;
  // Without an omnibus test the three omnibus values stay missing and the failure flag stays
  // false.
  if (omnibus != nullptr) {
    fOmnibusDist = omnibus->GetValue();
    fOmnibusDF = omnibus->GetDegreesOfFreedom();
    fOmnibusSig = omnibus->GetPValue();
    fbOmnibusFailedInitModel = omnibus->IsInitialModelFailed();
  }
}

void QVROutputStats::Display(const MCComponentDisplay::DisplayContext& display) const {
  display.DisplayStart("QVROutputStats");
  display.DisplayDV("fMeanValues", fMeanValues);
  display.DisplayDV("fParamEstimates", fParamEstimates);
  display.DisplayD("fPopulationSize", fPopulationSize);
  display.DisplayD("fNDegFreedom", fNDegFreedom);
  display.DisplaySM("Covariance matrix", fCovariance);
  display.DisplayD("fDeviance", fDeviance);
  display.DisplayD("fScaleDeviance", fScaleDeviance);
  display.DisplayD("fDevianceByDegFreedom", fDevianceByDegFreedom);
  display.DisplayD("fPearsonChiSquare", fPearsonChiSquare);
  display.DisplayD("fScalePearsonChiSquare", fScalePearsonChiSquare);
  display.DisplayD("fPearsonChiSquareByDegFreedom", fPearsonChiSquareByDegFreedom);
  display.DisplayD("fLogLikehood", fLogLikehood);
  display.DisplayD("fLogLikehoodScaleFixed", fLogLikehoodScaleFixed);
  display.DisplayD("fAIC", fAIC);
  display.DisplayD("fAICC", fAICC);
  display.DisplayD("fBIC", fBIC);
  display.DisplayD("fCAIC", fCAIC);
  // The pointer is null only in a default-constructed record.
  if (fpHessianMatrix != nullptr) display.DisplaySM("fpHessianMatrix", *fpHessianMatrix);
  display.DisplayDV("fGradientVector", fGradientVector);
  // Each model-test block is printed only when the inference supplied it.
  if (fpTypeIModelTestStats != nullptr) fpTypeIModelTestStats->Display(display);
  if (fpTypeIIIModelTestStats != nullptr) fpTypeIIIModelTestStats->Display(display);
  display.DisplayBS("fRedundancy", fRedundancy);
  display.DisplayD("fLagrangeMultDist", fLagrangeMultDist);
  display.DisplayD("fLagrangeMultSig", fLagrangeMultSig);
  display.DisplayD("fLagrangeMultDF", fLagrangeMultDF);
  display.DisplayD("fOmnibusDist", fOmnibusDist);
  display.DisplayD("fOmnibusDF", fOmnibusDF);
  display.DisplayD("fOmnibusSig", fOmnibusSig);
  display.DisplayB("fbOmnibusFailedInitModel", fbOmnibusFailedInitModel);
  display.DisplayEnd("QVROutputStats");
}
