/*
 * Fits a GEE model as a component. ReadData builds the subject-grouped design from the records.
 * Build then starts a new pass, creates the GEE optimizer, takes starting values from an
 * independence fit or from the settings, and fits. A successful fit with a positive scale goes on
 * to post-estimation: covariance, parameter statistics, effect tests, optional score tests and QIC
 * criteria. Marginal means and results follow. fStatus holds the latest outcome, or the last model
 * warning when there is no error. ResetFit drops only the fit objects, so a rebuild keeps the data
 * that was read.
 */
#include "component/GEEAlgorithm.h"

#include <algorithm>
#include <utility>

#include "engine/optimizer/QVROptimizerForQVRM.h"
#include "engine/settings/QVRSettings.h"
#include "gee/estimation/GEEOptimizer.h"
#include "gee/inference/GEEInference.h"
#include "gee/quasilikelihood/GEEGoodnessOfFit.h"
#include "gee/subjects/GEEDesignMatrix.h"
#include "host/math/MCComponentDisplay.h"
#include "component/QVRAlgorithm.h"
#include "inference/QVROutputStats.h"
#include "inference/emmeans/QVRComponentMarginals.h"
#include "inference/pmml/QVRPMMLFromFit.h"
#include "inference/scores/QVRScoreStats.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

namespace {
QVRStatus Error(ErrorCode code) { return QVRStatus(code, false); }
} // namespace

GEEAlgorithm::GEEAlgorithm(const QVR::QVRSettings* settings, std::unique_ptr<QVRAlgorithm> independence)
    : QVRComponentBase(settings), fpIndependence(std::move(independence)) {
  // Invalid settings are recorded in fStatus rather than thrown; ReadData checks them again.
  if (settings == nullptr || !settings->IsValid() || !settings->IsGEE()) fStatus = Error(ErrorCode::InvalidSettings);
}

GEEAlgorithm::~GEEAlgorithm() = default;

const QVRDesignMatrix* GEEAlgorithm::GetDesign() const { return fpDesignMatrix.get(); }

const QVROptimizer* GEEAlgorithm::GetOptimizer() const { return fpOptimizer.get(); }

void GEEAlgorithm::ResetFit() {
  ResetResult();
  fpGoodnessOfFit.reset();
  fpInference.reset();
  fpOptimizer.reset();
}

QVRStatus& GEEAlgorithm::ReadData(QVRStatus& status, MCCommon::MultiPassRecordIter* iterator) {
  // Both the caller's status and fStatus receive each outcome.
  if (iterator == nullptr || !iterator->HasMore()) return status = fStatus = Error(ErrorCode::NoValidRecords);
  if (fpSettings == nullptr || !fpSettings->IsValid() || !fpSettings->IsGEE())
    return status = fStatus = Error(ErrorCode::InvalidSettings);
  // Earlier data, fit and results are dropped first, so a re-read never mixes with an earlier one.
  ResetData();
  ResetFit();
  fResults = GEEResults();
  fpDesignMatrix = std::make_unique<GEEDesignMatrix>(*fpSettings);
  QVRStatus read;
  // On a read error fbDataRead stays false, so the next Build reads again.
  if (fpDesignMatrix->ReadSubjectRecords(read, iterator).IsError()) return status = fStatus = read;
  TakeDataPass(*fpDesignMatrix);
  FillResults();
  fbDataRead = true;
  return status = fStatus = read;
}

bool GEEAlgorithm::InitialValues(QVRStatus& status, MCCommon::MultiPassRecordIter* iterator,
                                 std::vector<double>& initial) {
  // This relies on Build having checked the settings through ReadData and having created
  // fpOptimizer.
  const QVR::QVRSettings& settings = *fpSettings;
  initial.clear();
  if (fpIndependence) {
    // The independence model: an ordinary fit of the same model, its
    // estimates (original scale) and scale the starting values.
    fpIndependence->SetSkipPostEstimation(true);
    fpIndependence->DisableProgress();
    QVRStatus inner;
    fpIndependence->Build(inner, iterator);
    // A fit where all records are invalid for the link counts as a failure even without an error
    // status.
    if (inner.IsError() || inner.HasCode(ErrorCode::AllInvalidRecordsForLinkFunction)) {
      status = inner.IsError() ? inner : Error(ErrorCode::AllInvalidRecordsForLinkFunction);
      return false;
    }
    const QVROptimizer* fit = fpIndependence->GetOptimizer();
    if (fit->HasInvalidRecords()) QVR::AddWarning(QVRStatus(ErrorCode::InvalidRecordsForLinkFunction, true), fvModelWarnings);
    // For the negative binomial, the inner fit's K becomes the optimizer's distribution parameter.
    if (settings.GetDistType() == QVR::DistributionType::NegativeBinomial) fpOptimizer->SetDistParam(fit->GetK());
    initial = fit->GetOriginalEstimates();
    // The scale goes last. Three estimates and a scale make four values; with MaxIter 0 the
    // settings' scale replaces the fitted one.
    initial.push_back(settings.GetMaxIter() == 0 ? settings.GetScaleValue() : fit->GetScale());
    return true;
  }
  initial = settings.GetInitParams();
  // The fixed scale is appended only when the given values match the parameter count exactly. For
  // example, 3 values with 3 parameters and a fixed scale of 1.5 give {b0,b1,b2,1.5}. Otherwise
  // the values are used as given.
  if (static_cast<int32_t>(initial.size()) == fpOptimizer->GetNParams() &&
      settings.GetScaleType() == QVR::ScaleType::Fixed) {
    initial.push_back(settings.GetScaleValue());
  }
  if (initial.empty()) {
    status = Error(ErrorCode::InitialValueFailed);
    return false;
  }
  return true;
}

QVRStatus& GEEAlgorithm::Build(QVRStatus& status, MCCommon::MultiPassRecordIter* iterator) {
  if (iterator == nullptr || !iterator->HasMore()) return status = fStatus = Error(ErrorCode::NoValidRecords);
  // Clearing fStatus before and after the read keeps an earlier run's error from sticking to this
  // fit.
  fStatus = QVRStatus();
  if (!fbDataRead && ReadData(fStatus, iterator).IsError()) return status = fStatus;
  if (!fbDataRead) return status = fStatus;
  fStatus = QVRStatus();
  fvModelWarnings.clear();
  fvTestWarnings.clear();
  fvEmmeansWarnings.clear();
  ResetFit();
  if (!iterator->NewPass()) return status = fStatus = Error(ErrorCode::CantReadFile);
  if (!fpDesignMatrix->IsRegrouped()) fpDesignMatrix->SetIterator(iterator);

  fpOptimizer = std::make_unique<GEEOptimizer>(*fpDesignMatrix);
  std::vector<double> initial;
  QVRStatus step;
  if (!InitialValues(step, iterator, initial)) return status = fStatus = step;
  if (fpOptimizer->SetInitialParameters(step, initial).IsError()) {
    // A cancellation passes through unchanged, so a user's stop is not reported as a bad start.
    if (!step.IsCancelled()) step = Error(ErrorCode::InitialValueFailed);
    return status = fStatus = step;
  }

  QVRStatus fit;
  fpOptimizer->Fit(fit);
  if (fit.IsError() && fpOptimizer->IsFirstPassFailed() && fpIndependence) {
    // The independence model's own error says more, when it has one.
    QVRStatus inner;
    if (fpIndependence->GetStatus(inner).IsError()) fit = inner;
  }
  // A zero scale skips ComputeMiddle and PostEstimation. fpInference then stays null, so output
  // stats, criteria and marginal means are all skipped.
  if (!fit.IsError() && fpOptimizer->GetScale() > 0.0) fpOptimizer->ComputeMiddle(fit);
  for (const QVRStatus& warning : fpOptimizer->GetWarnings()) QVR::AddWarning(warning, fvModelWarnings);
  fStatus = fit;
  if (!fStatus.IsError() && fpOptimizer->GetScale() > 0.0) PostEstimation();
  // The statistics of the tables, then the marginal means from them (with
  // the chosen covariance); an incomplete design passes over the records
  // for the factor combinations they hold.
  MakeStatsOnce();
  if (!fStatus.IsError() && fpInference && fpSettings->GetNEmmeans() > 0) {
    QVRStatus means;
    MCCommon::MultiPassRecordIter* records = fpDesignMatrix->GetIterator();
    // Only a cancellation of the marginal means changes fStatus.
    if (records != nullptr && ComputeMarginalMeans(means, *records).IsCancelled()) fStatus = means;
  }
  FillResults();
  // A successful fit with two model warnings reports the second as its status.
  if (!fStatus.IsError() && !fvModelWarnings.empty()) fStatus = fvModelWarnings.back();
  FinishResult();
  return status = fStatus;
}

void GEEAlgorithm::PostEstimation() {
  fpInference = std::make_unique<GEEInference>(*fpOptimizer);
  QVRStatus step;
  // Each step's outcome is added as a model warning; the steps run in order on one inference
  // object.
  QVR::AddWarning(fpInference->ComputeCovariance(step), fvModelWarnings);
  QVR::AddWarning(fpInference->ComputeParameterStats(step), fvModelWarnings);
  if (fpSettings->GetAnalysisType() != QVR::AnalysisType::None) {
    QVRStatus tests;
    fpInference->ComputeEffectTests(tests, fvTestWarnings);
    // The likelihood-ratio chi-square type of a GEE model: generalized
    // score tests on the hypotheses of the Wald tests.
    if (fpSettings->GetChiSquareType() == QVR::ChiSquareType::LikelihoodRatio &&
        fpInference->ComputeScoreTests(tests, fvTestWarnings).IsCancelled()) {
      // A cancelled score test ends post-estimation here and skips the criteria. Other test
      // outcomes only fill fvTestWarnings.
      fStatus = tests;
      return;
    }
  }
  // QIC criteria are computed only for a model that is not multinomial.
  if (!fpDesignMatrix->IsMultinomial()) ComputeCriteria();
}

void GEEAlgorithm::ComputeCriteria() {
  // Ω_I: the independence model's information at its own estimates, unless
  // it carries an estimated scale (then one independence pass at the GEE
  // estimates); both on the original scale like the robust covariance.
  const int32_t p = fpOptimizer->GetNParams();
  MCSymMatrix omegaI;
  QVRStatus step;
  if (fpIndependence && fpIndependence->IsModelBuilt() && !fpSettings->IsFreeScaleEstimated()) {
    // Keeps the first p rows, p being the GEE optimizer's parameter count.
    fpIndependence->GetFittedOptimizer()->GetOriginalHessian().ExtractFirstNRows(p, omegaI);
  } else {
    MCSymMatrix information;
    // On failure fpGoodnessOfFit stays null, so FillResults leaves the QIC fields unset.
    if (fpOptimizer->IndependenceInformation(step, information).IsError()) {
      QVR::AddWarning(QVRStatus(ErrorCode::PostEstimation, true), fvModelWarnings);
      return;
    }
    if (fpDesignMatrix->IsTransformed()) {
      // Computes Tᵀ·information·T with the design's transform T.
      information.ComputeRTransSR(fpDesignMatrix->GetTransformT(), omegaI);
    } else {
      omegaI = information;
    }
  }
  fpGoodnessOfFit = std::make_unique<GEEGoodnessOfFit>(*fpSettings, fpOptimizer->GetQBetaI(),
                                                       fpOptimizer->GetFinalRedundancy(), p);
  // fpInference exists here, since only PostEstimation calls this method.
  if (fpGoodnessOfFit->Compute(step, omegaI, fpInference->GetRobustCovariance()).IsError())
    QVR::AddWarning(QVRStatus(ErrorCode::PostEstimation, true), fvModelWarnings);
}

void GEEAlgorithm::FillResults() {
  const GEEDesignMatrix& design = *fpDesignMatrix;
  const IGEENumSubject& subjects = design.GetNumSubject();
  fResults.fvCombinations = design.GetCombinations();
  fResults.fNSubjects = subjects.GetNSubjects();
  fResults.fMinClusterSize = subjects.GetMinClusterSize();
  fResults.fMaxClusterSize = subjects.GetMaxClusterSize();
  fResults.fNPositions = design.GetNPositions();
  fResults.fNCategoriesPerPosition = design.IsMultinomial() ? design.GetNThresholds() : 1;
  // For example, 4 positions with 3 thresholds give 12; a design that is not multinomial gives 4 ×
  // 1 = 4.
  fResults.fCorrelationDimension = fResults.fNPositions * fResults.fNCategoriesPerPosition;
  // After ReadData alone, only the design's fields above are filled.
  if (!fpOptimizer) return;
  fResults.fWorkingCorrelation = fpOptimizer->GetWorkCorrelation();
  fResults.fbRidgeAdded = fpOptimizer->IsRChanged();
  const GEEWorkCorrelation& workCorr = fpOptimizer->GetWorkCorrelationObject();
  fResults.fUnestimated = workCorr.GetUnestimated();
  fResults.fbNoneEstimated = workCorr.IsNoneEstimated();
  if (!fpGoodnessOfFit) return;
  fResults.fQBetaI = fpGoodnessOfFit->GetQBetaI();
  fResults.fQIC = fpGoodnessOfFit->GetQIC();
  fResults.fQICC = fpGoodnessOfFit->GetQICU();
}

std::unique_ptr<const QVROutputStats> GEEAlgorithm::MakeOutputStats() const {
  // Null whenever the fit failed, the scale was not positive, or no fit has run.
  if (!fpInference) return nullptr;
  auto stats = std::make_unique<QVROutputStats>();
  const GEEDesignMatrix& design = *fpDesignMatrix;
  for (const DataStat& covariate : design.GetDataStatistics().fvCovariates) stats->fMeanValues.push_back(covariate.fMean);
  stats->fParamStats = fpInference->GetParameterStats();
  for (const QVRRegrParameterStats& s : stats->fParamStats) stats->fParamEstimates.push_back(s.fEstimate);
  stats->fParameters = fvParameters;
  stats->fPopulationSize = design.GetSumWeights();
  stats->fCovariance = fpInference->GetCovariance();
  stats->fCorrelation = fpInference->GetCorrelation();
  // This points into the optimizer, which ResetFit and the next Build destroy.
  stats->fpHessianMatrix = &fpOptimizer->GetOriginalHessian();
  stats->fGradientVector = fpOptimizer->GetOriginalGradient();
  const bool score = fpSettings->GetChiSquareType() == QVR::ChiSquareType::LikelihoodRatio;
  stats->fpTypeIModelTestStats = score ? fpInference->GetTypeIScoreTestStats() : fpInference->GetTypeIModelTestStats();
  stats->fpTypeIIIModelTestStats =
      score ? fpInference->GetTypeIIIScoreTestStats() : fpInference->GetTypeIIIModelTestStats();
  stats->fRedundancy = fpOptimizer->GetFinalRedundancy();
  stats->fFactorCounts = design.GetFactorCounts();
  stats->fEventsCount = design.GetEventsCount();
  stats->fDataStats = design.GetDataStatistics();
  stats->fNCriteriaParams = fpOptimizer->GetNNonRedundantParams();
  return stats;
}

const QVRInferenceBase* GEEAlgorithm::GetFitInference() const { return fpInference.get(); }

std::unique_ptr<QVRScoreStats> GEEAlgorithm::MakeScorer() const {
  // The covariance is passed only when inference exists. The optimizer must exist.
  return QVRScoreStats::Create(*fpSettings, *fpDesignMatrix, fpOptimizer->GetOriginalEstimates(),
                               fpInference ? &fpInference->GetCovariance() : nullptr, fpOptimizer->GetScale(),
                               fpOptimizer->GetK(), fpOptimizer->GetNNonRedundantParams());
}

void GEEAlgorithm::Display(const MCComponentDisplay::DisplayContext& display) const {
  display.DisplayStart("GEEAlgorithm");
  DisplayEffectInfo(display, fvEffectInfo);
  // Shows one line for each factor combination held in the results.
  for (const std::vector<int32_t>& combination : fResults.fvCombinations) display.DisplayIV("combination", combination);
  display.DisplayEnd("GEEAlgorithm");
}
