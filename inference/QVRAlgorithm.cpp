/*
 * Fits one ordinary generalized linear model and serves its results. The constructor checks the
 * settings. ReadData builds the design matrix and its parameter list once. Build rewinds the
 * records, fits the optimizer and then chains the post-estimation steps (inference, effect and
 * likelihood-ratio tests, omnibus test, marginal means), each gated on fStatus not being an error.
 * The output statistics and the scorer are made later, on first request, from the same optimizer
 * and inference. fStatus is shared by all of these: most public methods store their outcome in it,
 * and ResetFit drops every object derived from a fit before a new fit starts.
 */
#include "inference/QVRAlgorithm.h"

#include <algorithm>
#include <utility>

#include "engine/design/QVRDesignMatrix.h"
#include "engine/optimizer/QVROptimizerForQVRM.h"
#include "engine/settings/QVRSettings.h"
#include "inference/pmml/QVRPMMLFromFit.h"
#include "host/math/MCComponentDisplay.h"
#include "inference/QVRInference.h"
#include "inference/QVRLMTestFactory.h"
#include "inference/QVROmnibusTest.h"
#include "inference/QVROutputStats.h"
#include "inference/scores/QVRScoreStats.h"
#include "inference/lr/QVRTypeIIILRStats.h"
#include "inference/lr/QVRTypeILRStats.h"
#include "inference/emmeans/QVRComponentMarginals.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

namespace {
// Builds a status from a code with the flag false, unlike the warning made with true in Build.
QVRStatus Error(ErrorCode code) { return QVRStatus(code, false); }
} // namespace

// Factor tables need the settings, so a null pointer gets empty tables and the status
// InvalidSettings; ReadData and Build check the settings again rather than trusting fStatus.
QVRAlgorithm::QVRAlgorithm(const QVR::QVRSettings* settings)
    : fpSettings(settings),
      fFactorTables(settings != nullptr ? QVRFactorTables(settings->GetFactors(), settings->GetFactorSizes())
                                        : QVRFactorTables()),
      fCancelChecker(settings != nullptr ? settings->GetStopProcessor() : nullptr) {
  if (settings == nullptr || !settings->IsValid()) fStatus = Error(ErrorCode::InvalidSettings);
}

QVRAlgorithm::~QVRAlgorithm() = default;

std::string QVRAlgorithm::GetVersion() const { return "QVRM Component Ver. 1.0"; }

// Before ReadData has created a design matrix this is an empty summary.
QVRDataSummary QVRAlgorithm::GetDataStats() const {
  return fpDesignMatrix ? fpDesignMatrix->GetDataStats() : QVRDataSummary();
}

const QVROptimizer* QVRAlgorithm::GetOptimizer() const { return fpOptimizer.get(); }

// The objects built from the optimizer and the inference are dropped first and the optimizer last,
// so nothing outlives what it was made from.
void QVRAlgorithm::ResetFit() {
  fpScoreStats.reset();
  fvEmmeansResults.clear();
  fpOutputStats.reset();
  fpOmnibusTest.reset();
  fpTypeILRStats.reset();
  fpTypeIIILRStats.reset();
  fpInference.reset();
  fpOptimizer.reset();
}

// One entry per effect; each of the effect's values adds the category codes GetCategories returns
// for it, so an effect with 3 values gets 3 combination vectors.
std::vector<QVREffectInfo> BuildEffectInfo(const QVRDesignMatrix& design) {
  std::vector<QVREffectInfo> list;
  for (int32_t e = 0; e < design.GetNEffects(); ++e) {
    const QVRDesignMatrixEffect& effect = design.GetEffect(e);
    QVREffectInfo info;
    info.fEffectIndex = e;
    info.fFirstParameter = design.GetEffectParamStart(e);
    info.fNValues = effect.GetSize();
    std::vector<int32_t> codes;
    for (int32_t i = 0; i < effect.GetSize(); ++i) {
      effect.GetCategories(i, codes);
      info.fvCombinations.push_back(codes);
    }
    list.push_back(std::move(info));
  }
  return list;
}

void DisplayEffectInfo(const MCComponentDisplay::DisplayContext& display, const std::vector<QVREffectInfo>& list) {
  for (size_t i = 0; i < list.size(); ++i) {
    const QVREffectInfo& info = list[i];
    display.DisplayI("info no.", static_cast<int64_t>(i));
    display.DisplayI("index", info.fEffectIndex);
    display.DisplayI("start", info.fFirstParameter);
    display.DisplayI("number of values", info.fNValues);
    for (const std::vector<int32_t>& combination : info.fvCombinations) display.DisplayIV("combination", combination);
  }
}

QVRStatus& QVRAlgorithm::ReadData(QVRStatus& status, MCCommon::MultiPassRecordIter* iterator) {
  // An empty or null iterator fails here, before any earlier data, parameters or fit are touched.
  if (iterator == nullptr || !iterator->HasMore()) return status = fStatus = Error(ErrorCode::NoValidRecords);
  // Settings the component cannot work with never reach the design matrix.
  if (fpSettings == nullptr || !fpSettings->IsValid()) return status = fStatus = Error(ErrorCode::InvalidSettings);
  // From here the previous data is discarded; if reading fails, fbDataRead stays false and the
  // effect info and parameters stay empty.
  fbDataRead = false;
  fvParameters.clear();
  fvResponseCategories.clear();
  fvEffectInfo.clear();
  ResetFit();
  fpDesignMatrix = std::make_unique<QVRDesignMatrix>(*fpSettings);
  QVRStatus read;
  if (fpDesignMatrix->ReadRecords(read, iterator).IsError()) return status = fStatus = read;
  fvEffectInfo = BuildEffectInfo(*fpDesignMatrix);
  // The design matrix numbers the parameters: the thresholds of the response
  // categories that have data (the last such category has none), or the
  // intercept, then every observed category combination of each effect.
  fvParameters = fpDesignMatrix->GetRegrParameters();
  // Response categories exist only for a multinomial response; otherwise the list stays empty.
  if (fpDesignMatrix->IsMultinomial()) fvResponseCategories = fpDesignMatrix->GetResponseCategories();
  fbDataRead = true;
  // The read status may carry a warning, which becomes both the returned and the component status.
  return status = fStatus = read;
}

QVRStatus& QVRAlgorithm::Build(QVRStatus& status, MCCommon::MultiPassRecordIter* iterator) {
  // 1. Records to fit.
  if (iterator == nullptr || !iterator->HasMore()) return status = fStatus = Error(ErrorCode::NoValidRecords);
  // 2. The data, read once.
  fStatus = QVRStatus();
  // The data is read only on the first Build; later Builds refit from the matrix already read.
  if (!fbDataRead && ReadData(fStatus, iterator).IsError()) return status = fStatus;
  if (fpSettings == nullptr || !fpSettings->IsValid()) return status = fStatus = Error(ErrorCode::InvalidSettings);
  // Cleared again because ReadData stored its own (possibly warning) status in fStatus.
  fStatus = QVRStatus();
  fvModelWarnings.clear();
  fvTestWarnings.clear();
  fvEmmeansWarnings.clear();
  // 3. A new fit replaces everything computed from the previous one.
  ResetFit();
  // 4. The optimizer on the design matrix, reading the records again.
  if (!iterator->NewPass()) return status = fStatus = Error(ErrorCode::CantReadFile);
  fpDesignMatrix->SetIterator(iterator);
  fpOptimizer = std::make_unique<QVROptimizerForQVRM>(*fpDesignMatrix);
  if (!fbReportProgress) fpOptimizer->ClearListener();

  // 5. Fit; after a good fit with a positive scale the post-estimation
  // quantities and the Lagrange multiplier test of the ancillary parameter.
  QVRStatus fit;
  fpOptimizer->Fit(fit);
  // Post-estimation needs a fit without error, with at least some records valid for the link, and
  // with a positive scale.
  if (!fit.IsError() && !fit.HasCode(ErrorCode::AllInvalidRecordsForLinkFunction) && fpOptimizer->GetScale() > 0.0) {
    QVRStatus post;
    if (fpOptimizer->PostEstimation(post, false, 0.0).IsError()) {
      fit = post;
    } else {
      QVRStatus lm;
      // A failed Lagrange multiplier test is only a warning on the model; a stop request, however,
      // replaces the fit status.
      if (ComputeLMTest(lm, *fpOptimizer).IsError()) {
        if (lm.IsCancelled()) {
          fit = lm;
        } else {
          fpOptimizer->AddWarning(QVRStatus(ErrorCode::LogLikelihoodCovarianceNotSucceed, true));
        }
      }
    }
  }
  // 6. The optimizer's warnings.
  for (const QVRStatus& warning : fpOptimizer->GetWarnings()) QVR::AddWarning(warning, fvModelWarnings);
  // 7. A fit in which every record was invalid for the link has no model.
  if (fit.HasCode(ErrorCode::AllInvalidRecordsForLinkFunction) || fpOptimizer->AllRecordsInvalid())
    fit = Error(ErrorCode::AllInvalidRecordsForLinkFunction);
  fStatus = fit;
  // Taken once here because it gates the effect tests, the omnibus test and the marginal means
  // below.
  const bool invalidForLink = fpOptimizer->HasInvalidRecords();

  // 8. The robust covariance when asked for, then the parameter and
  // covariance statistics.
  if (!fStatus.IsError() && !fbSkipPostEstimation) {
    fpInference = std::make_unique<QVRInference>(*fpOptimizer);
    QVRStatus step;
    // A stop during the robust covariance ends Build at once, skipping the parameter and
    // covariance statistics.
    if (fpInference->ComputeRobustCovariance(step).IsCancelled()) return status = fStatus = step;
    QVR::AddWarning(step, fvModelWarnings);
    if (fpInference->ComputeParameterStats(step).IsCancelled()) fStatus = step;
    QVR::AddWarning(step, fvModelWarnings);
    QVR::AddWarning(fpInference->ComputeCovarianceStats(step), fvModelWarnings);
  }
  // 9. Wald effect tests with their estimable functions, then the
  // likelihood-ratio tests, which take their Type III hypotheses from them.
  // A perfect fit has no residual variation to test against: it is said
  // (its warnings) and not tested.
  const bool perfectFit = fpOptimizer->IsPerfectFit();
  // The inference exists here because the same conditions guarded step 8.
  if (!fStatus.IsError() && !fbSkipPostEstimation && fpSettings->GetAnalysisType() != QVR::AnalysisType::None &&
      !invalidForLink && !perfectFit) {
    QVRStatus tests;
    if (fpInference->ComputeEffectTests(tests, fvTestWarnings).IsCancelled()) {
      fStatus = tests;
    } else if (fpSettings->GetChiSquareType() == QVR::ChiSquareType::LikelihoodRatio) {
      // Its return value is not needed: on a stop request it has already stored the status in
      // fStatus.
      ComputeLRTests();
    }
  }
  // 10. The omnibus test against the null model.
  if (!fStatus.IsError() && fpSettings->GetOmnibusTest() && !invalidForLink && fpOptimizer->GetScale() > 0.0 &&
      !perfectFit) {
    fpOmnibusTest = std::make_unique<QVROmnibusTest>(*fpSettings);
    QVRStatus omnibus;
    if (fpOmnibusTest->Compute(omnibus, *fpOptimizer).IsCancelled()) fStatus = omnibus;
    QVR::AddWarning(omnibus, fvModelWarnings);
  }
  // 11. The marginal means of every request.
  if (!fStatus.IsError() && !fbSkipPostEstimation && fpSettings->GetNEmmeans() > 0 && !invalidForLink) {
    QVRStatus means;
    if (ComputeMarginalMeans(means, *iterator).IsCancelled()) fStatus = means;
  }
  // 12. A good fit reports its last warning.
  if (!fStatus.IsError() && !fvModelWarnings.empty()) fStatus = fvModelWarnings.back();
  return status = fStatus;
}

bool QVRAlgorithm::ComputeLRTests() {
  using A = QVR::AnalysisType;
  const A analysis = fpSettings->GetAnalysisType();
  // Both test types use the residual degrees of freedom of the goodness-of-fit statistics.
  const double nu = fpInference->GetGoodnessOfFit().GetDegreesOfFreedom();
  QVRStatus status;
  // Type III tests reuse the hypotheses of the Wald Type III tests and are skipped silently when
  // those were not made.
  if ((analysis == A::TypeIII || analysis == A::Both) && fpInference->GetTypeIIIModelTestStats() != nullptr) {
    fpTypeIIILRStats = std::make_unique<QVRTypeIIILRStats>();
    if (DoTypeIIILRTests(status, *fpOptimizer, *fpInference->GetTypeIIIModelTestStats(), nu, *fpTypeIIILRStats)
            .IsCancelled()) {
      fStatus = status;
      return false;
    }
  }
  if (analysis == A::TypeI || analysis == A::Both) {
    fpTypeILRStats = std::make_unique<QVRTypeILRStats>();
    if (DoTypeILRTests(status, *fpOptimizer, nu, *fpTypeILRStats).IsCancelled()) {
      fStatus = status;
      return false;
    }
  }
  return true;
}

// A model whose fit ran but whose status is an error does not count as built.
bool QVRAlgorithm::IsModelBuilt() const {
  return !fStatus.IsError() && fpOptimizer != nullptr && fpOptimizer->IsEstimationDone();
}

QVRStatus& QVRAlgorithm::GetOutputStats(QVRStatus& status, const QVROutputStats** outputStats) {
  if (!IsModelBuilt()) {
    if (outputStats != nullptr) *outputStats = nullptr;
    return status = fStatus = Error(ErrorCode::ModelNotBuilt);
  }
  // Made once per fit (ResetFit clears it); the inference is made here when Build skipped
  // post-estimation, and the LR test pointers are attached only at creation.
  if (!fpOutputStats) {
    if (!fpInference) fpInference = std::make_unique<QVRInference>(*fpOptimizer);
    fpOutputStats = std::make_unique<QVROutputStats>(*fpOptimizer, *fpInference, fpOmnibusTest.get(), fvParameters);
    fpOutputStats->fpTypeILRStats = fpTypeILRStats.get();
    fpOutputStats->fpTypeIIILRStats = fpTypeIIILRStats.get();
  }
  if (outputStats != nullptr) *outputStats = fpOutputStats.get();
  // Success overwrites fStatus, so a warning that Build left there is lost after this call.
  return status = fStatus = QVRStatus();
}

QVRStatus& QVRAlgorithm::ComputeMarginalMeans(QVRStatus& status, MCCommon::MultiPassRecordIter& iterator) {
  // The statistics are made here when not yet; the component status they
  // set is the fit's again afterwards.
  const QVRStatus fitStatus = fStatus;
  const QVROutputStats* stats = nullptr;
  GetOutputStats(status, &stats);
  fStatus = fitStatus;
  // Marginal means need the output statistics; without them the request fails with that status.
  if (status.IsError() || stats == nullptr) return status;
  return ComputeComponentEmmeans(status, *fpSettings, fvParameters, *stats, fpOptimizer->GetK(), *fpDesignMatrix,
                                 iterator, &fCancelChecker, fvEmmeansWarnings, fvEmmeansResults);
}

const QVREmmeansResult* QVRAlgorithm::GetEmmeans(int32_t index) {
  if (!IsModelBuilt()) {
    fStatus = Error(ErrorCode::ModelNotBuilt);
    return nullptr;
  }
  // The result lookup and its index warning are handled by EmmeansResultAt.
  return EmmeansResultAt(index, fvEmmeansResults, fvEmmeansWarnings);
}

QVRStatus& QVRAlgorithm::Score(QVRStatus& status, const MCCommon::Record& record, QVRScoreOutput* output,
                               const int32_t* scoreType) {
  if (!IsModelBuilt()) return status = Error(ErrorCode::ModelNotBuilt);
  // Made once per fit; without an inference (post-estimation skipped) both covariance pointers are
  // null.
  if (!fpScoreStats) {
    // Standard errors of the predictions from the reported covariance; the
    // leverage from the model-based one.
    fpScoreStats = QVRScoreStats::Create(*fpSettings, *fpDesignMatrix, fpOptimizer->GetOriginalEstimates(),
                                         fpInference ? &fpInference->GetCovariance() : nullptr,
                                         fpOptimizer->GetScale(), fpOptimizer->GetK(), fpOptimizer->GetNNonRedundant(),
                                         fpInference ? &fpInference->GetModelBasedCovariance() : nullptr);
  }
  // Only a refused score type touches the component status, and never over an existing error.
  if (fpScoreStats->ScoreRecord(status, record, output, scoreType).HasCode(ErrorCode::InvalidScoreType) &&
      !fStatus.IsError())
    fStatus = status;
  return status;
}

QVRStatus& QVRAlgorithm::ExportPMML(QVRStatus& status, const QVRPMMLMetadata* metadata, std::ostream& output,
                                     bool withCovariance) {
  if (!IsModelBuilt()) return status = fStatus = Error(ErrorCode::ModelNotBuilt);
  if (metadata == nullptr) return status = fStatus = Error(ErrorCode::InvalidSettings);
  const QVROutputStats* stats = nullptr;
  // The export reads the estimates and covariance from the output statistics, creating them if
  // needed.
  if (GetOutputStats(status, &stats).IsError()) return status;
  // The covariance is the one the tables show: robust (sandwich) or
  // model-based as the settings ask.
  const QVRPMMLFit fit{fpSettings,
                       &fvParameters,
                       stats,
                       fpOptimizer->GetInitialRedundancy(),
                       fpOptimizer->GetK(),
                       fpInference != nullptr && fpInference->IsRobust(),
                       false};
  // The export status, success included, becomes the component status.
  return status = fStatus = ExportFittedPMML(status, fit, *metadata, output, withCovariance);
}

// Only the effect information is shown, between start and end markers.
void QVRAlgorithm::Display(const MCComponentDisplay::DisplayContext& display) const {
  display.DisplayStart("QVRAlgorithm");
  DisplayEffectInfo(display, fvEffectInfo);
  display.DisplayEnd("QVRAlgorithm");
}
