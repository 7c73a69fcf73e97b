/*
 * Implements what both model components share once data are read and a fit exists. The data pass
 * leaves the effect information, the parameter list and the response categories. A build makes the
 * output statistics once, lets the marginal means read them, and then FinishResult moves both into
 * the fit result. Later queries, scoring and the model file read that result, and they count a
 * model as built only while the status has no error and the optimizer has finished.
 */
#include "component/QVRComponentBase.h"

#include <utility>

#include "engine/design/QVRDesignMatrix.h"
#include "engine/optimizer/QVROptimizer.h"
#include "engine/settings/QVRSettings.h"
#include "host/math/MCComponentDisplay.h"
#include "inference/QVRInferenceBase.h"
#include "inference/emmeans/QVRComponentMarginals.h"
#include "inference/pmml/QVRPMMLFromFit.h"
#include "inference/scores/QVRScoreStats.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

namespace {

QVRStatus Error(ErrorCode code) { return QVRStatus(code, false); }

// The case validity of the last iteration the optimizer reported. No
// iteration reported means every record was invalid from the start, unless
// the fit found the scale zero there (a response reproduced exactly), which
// iterates no further.
QVRFitValidity ReportedValidity(const QVROptimizer& optimizer, const QVR::QVRWarningList& warnings) {
  if (!optimizer.HasReportedIteration()) {
    for (const QVRStatus& warning : warnings) {
      if (warning.HasCode(ErrorCode::ScaleIsZero)) return QVRFitValidity::Valid;
    }
    return QVRFitValidity::AllCasesInvalid;
  }
  // A bad last iteration counts as all cases invalid even when earlier iterations were good; a
  // good one with, say, 2 bad records gives SomeCasesInvalid.
  if (!optimizer.IsLastReportedGood()) return QVRFitValidity::AllCasesInvalid;
  if (optimizer.GetLastReportedBadRecords() > 0) return QVRFitValidity::SomeCasesInvalid;
  return QVRFitValidity::Valid;
}

} // namespace

std::vector<QVREffectInfo> BuildEffectInfo(const QVRDesignMatrix& design) {
  std::vector<QVREffectInfo> list;
  for (int32_t e = 0; e < design.GetNEffects(); ++e) {
    const QVRDesignMatrixEffect& effect = design.GetEffect(e);
    QVREffectInfo info;
    info.fEffectIndex = e;
    info.fFirstParameter = design.GetEffectParamStart(e);
    info.fNValues = effect.GetSize();
    // Each of the effect's GetSize() parameters adds one code vector, so an effect of size 3
    // yields 3 combinations in parameter order, the first at fFirstParameter.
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

QVRComponentBase::QVRComponentBase(const QVR::QVRSettings* settings)
    : fpSettings(settings), fCancelChecker(settings != nullptr ? settings->GetStopProcessor() : nullptr) {}

QVRComponentBase::~QVRComponentBase() = default;

std::string QVRComponentBase::GetVersion() const { return "QVRM Component Ver. 1.0"; }

QVRDataSummary QVRComponentBase::GetDataStats() const {
  const QVRDesignMatrix* design = GetDesign();
  return design != nullptr ? design->GetDataStats() : QVRDataSummary();
}

bool QVRComponentBase::IsModelBuilt() const {
  const QVROptimizer* optimizer = GetOptimizer();
  // The status is checked first, so a build that failed after the optimizer finished still does
  // not count as built.
  return !fStatus.IsError() && optimizer != nullptr && optimizer->IsEstimationDone();
}

void QVRComponentBase::TakeDataPass(const QVRDesignMatrix& design) {
  fvEffectInfo = BuildEffectInfo(design);
  // The design matrix numbers the parameters: the thresholds of the response
  // categories that have data (the last such category has none), or the
  // intercept, then every observed category combination of each effect.
  fvParameters = design.GetRegrParameters();
  // Only a multinomial response fills the categories; otherwise the list keeps what it held, and
  // ResetData empties it before a new pass.
  if (design.IsMultinomial()) fvResponseCategories = design.GetResponseCategories();
}

void QVRComponentBase::ResetData() {
  fbDataRead = false;
  fvParameters.clear();
  fvResponseCategories.clear();
  fvEffectInfo.clear();
  ResetResult();
}

void QVRComponentBase::ResetResult() {
  fpScoreStats.reset();
  fpResult.reset();
  fvEmmeansResults.clear();
  fpStats.reset();
}

const QVROutputStats* QVRComponentBase::MakeStatsOnce() {
  // The statistics are made at most once per build: a second call returns the same statistics
  // until FinishResult moves them, and a model that is not built gets null.
  if (!fpStats && IsModelBuilt()) fpStats = MakeOutputStats();
  return fpStats.get();
}

QVRStatus& QVRComponentBase::ComputeMarginalMeans(QVRStatus& status, MCCommon::MultiPassRecordIter& records) {
  const QVROutputStats* stats = MakeStatsOnce();
  // Null statistics mean the model is not built or its component makes none; otherwise
  // IsModelBuilt held, so the optimizer below exists.
  if (stats == nullptr) return status = Error(ErrorCode::ModelNotBuilt);
  const QVROptimizer& fit = *GetOptimizer();
  return ComputeComponentEmmeans(status, *fpSettings, fvParameters, *stats, fit.GetK(), *GetDesign(), records,
                                 &fCancelChecker, fvEmmeansWarnings, fvEmmeansResults);
}

void QVRComponentBase::FinishResult() {
  const QVROptimizer* optimizer = GetOptimizer();
  if (optimizer == nullptr) return;
  // This makes the statistics here if the marginal means did not; ReportedValidity reads
  // fvModelWarnings, so Build must collect its warnings before this call.
  MakeStatsOnce();
  const QVRInferenceBase* inference = GetFitInference();
  fpResult = std::make_unique<const QVRFitResult>(std::move(fpStats), optimizer->GetStopping(),
                                                  ReportedValidity(*optimizer, fvModelWarnings),
                                                  inference != nullptr ? &inference->GetGEFMatrix() : nullptr,
                                                  optimizer->GetK(), std::move(fvEmmeansResults));
  // After the moves the component keeps no statistics or means of its own; only the result holds
  // them.
  fpStats.reset();
  fvEmmeansResults.clear();
}

const QVREmmeansResult* QVRComponentBase::GetEmmeans(int32_t index) const {
  if (!IsModelBuilt() || !fpResult) return nullptr;
  return fpResult->GetEmmeans(index);
}

QVRStatus& QVRComponentBase::GetOutputStats(QVRStatus& status, const QVROutputStats** outputStats) const {
  // Statistics come only from the result, so before FinishResult they are null even for a built
  // model.
  const QVROutputStats* stats = IsModelBuilt() && fpResult ? fpResult->GetStats() : nullptr;
  if (outputStats != nullptr) *outputStats = stats;
  return status = stats != nullptr ? QVRStatus() : Error(ErrorCode::ModelNotBuilt);
}

QVRStatus& QVRComponentBase::Score(QVRStatus& status, const MCCommon::Record& record, QVRScoreOutput* output,
                                   const int32_t* scoreType) {
  if (!IsModelBuilt()) return status = Error(ErrorCode::ModelNotBuilt);
  // The scorer is made on the first scored record and then kept; ResetResult drops it, so a new
  // fit makes a new scorer.
  if (!fpScoreStats) fpScoreStats = MakeScorer();
  return fpScoreStats->ScoreRecord(status, record, output, scoreType);
}

QVRStatus& QVRComponentBase::ExportPMML(QVRStatus& status, const QVRPMMLMetadata* metadata, std::ostream& output,
                                        bool withCovariance) const {
  if (!IsModelBuilt()) return status = Error(ErrorCode::ModelNotBuilt);
  if (metadata == nullptr) return status = Error(ErrorCode::InvalidSettings);
  const QVROutputStats* stats = nullptr;
  // On success GetOutputStats sets the status to success, which the exporter's status then
  // replaces.
  if (GetOutputStats(status, &stats).IsError()) return status;
  // The covariance is the one the tables show: robust (sandwich) or
  // model-based as the settings ask.
  const QVROptimizer& fit = *GetOptimizer();
  const QVRInferenceBase* inference = GetFitInference();
  // Without inference the covariance is marked not robust.
  const QVRPMMLFit pmml{fpSettings, &fvParameters, stats, fit.GetInitialRedundancy(), fit.GetK(),
                        inference != nullptr && inference->IsRobust(), IsGEE()};
  return ExportFittedPMML(status, pmml, *metadata, output, withCovariance);
}
