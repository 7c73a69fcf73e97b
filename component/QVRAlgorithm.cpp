#include "component/QVRAlgorithm.h"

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
QVRStatus Error(ErrorCode code) { return QVRStatus(code, false); }
} // namespace

QVRAlgorithm::QVRAlgorithm(const QVR::QVRSettings* settings)
    : QVRComponentBase(settings),
      fFactorTables(settings != nullptr ? QVRFactorTables(settings->GetFactors(), settings->GetFactorSizes())
                                        : QVRFactorTables()) {
  if (settings == nullptr || !settings->IsValid()) fStatus = Error(ErrorCode::InvalidSettings);
}

QVRAlgorithm::~QVRAlgorithm() = default;

const QVROptimizer* QVRAlgorithm::GetOptimizer() const { return fpOptimizer.get(); }

void QVRAlgorithm::ResetFit() {
  ResetResult();
  fpOmnibusTest.reset();
  fpTypeILRStats.reset();
  fpTypeIIILRStats.reset();
  fpInference.reset();
  fpOptimizer.reset();
}

QVRStatus& QVRAlgorithm::ReadData(QVRStatus& status, MCCommon::MultiPassRecordIter* iterator) {
  if (iterator == nullptr || !iterator->HasMore()) return status = fStatus = Error(ErrorCode::NoValidRecords);
  // Settings the component cannot work with never reach the design matrix.
  if (fpSettings == nullptr || !fpSettings->IsValid()) return status = fStatus = Error(ErrorCode::InvalidSettings);
  ResetData();
  ResetFit();
  fpDesignMatrix = std::make_unique<QVRDesignMatrix>(*fpSettings);
  QVRStatus read;
  if (fpDesignMatrix->ReadRecords(read, iterator).IsError()) return status = fStatus = read;
  TakeDataPass(*fpDesignMatrix);
  fbDataRead = true;
  return status = fStatus = read;
}

QVRStatus& QVRAlgorithm::Build(QVRStatus& status, MCCommon::MultiPassRecordIter* iterator) {
  // 1. Records to fit.
  if (iterator == nullptr || !iterator->HasMore()) return status = fStatus = Error(ErrorCode::NoValidRecords);
  // 2. The data, read once.
  fStatus = QVRStatus();
  if (!fbDataRead && ReadData(fStatus, iterator).IsError()) return status = fStatus;
  if (fpSettings == nullptr || !fpSettings->IsValid()) return status = fStatus = Error(ErrorCode::InvalidSettings);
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
  if (!fit.IsError() && !fit.HasCode(ErrorCode::AllInvalidRecordsForLinkFunction) && fpOptimizer->GetScale() > 0.0) {
    QVRStatus post;
    if (fpOptimizer->PostEstimation(post, false, 0.0).IsError()) {
      fit = post;
    } else {
      QVRStatus lm;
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
  const bool invalidForLink = fpOptimizer->HasInvalidRecords();

  // 8. The robust covariance when asked for, then the parameter and
  // covariance statistics.
  if (!fStatus.IsError() && !fbSkipPostEstimation) {
    fpInference = std::make_unique<QVRInference>(*fpOptimizer);
    QVRStatus step;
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
  if (!fStatus.IsError() && !fbSkipPostEstimation && fpSettings->GetAnalysisType() != QVR::AnalysisType::None &&
      !invalidForLink && !perfectFit) {
    QVRStatus tests;
    if (fpInference->ComputeEffectTests(tests, fvTestWarnings).IsCancelled()) {
      fStatus = tests;
    } else if (fpSettings->GetChiSquareType() == QVR::ChiSquareType::LikelihoodRatio) {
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
  // 11. The statistics of the tables (none without inference), then the
  // marginal means of every request from them.
  MakeStatsOnce();
  if (!fStatus.IsError() && !fbSkipPostEstimation && fpSettings->GetNEmmeans() > 0 && !invalidForLink) {
    QVRStatus means;
    if (ComputeMarginalMeans(means, *iterator).IsCancelled()) fStatus = means;
  }
  // 12. A good fit reports its last warning; the result keeps what the fit
  // found.
  if (!fStatus.IsError() && !fvModelWarnings.empty()) fStatus = fvModelWarnings.back();
  FinishResult();
  return status = fStatus;
}

bool QVRAlgorithm::ComputeLRTests() {
  using A = QVR::AnalysisType;
  const A analysis = fpSettings->GetAnalysisType();
  const double nu = fpInference->GetGoodnessOfFit().GetDegreesOfFreedom();
  QVRStatus status;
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

std::unique_ptr<const QVROutputStats> QVRAlgorithm::MakeOutputStats() const {
  if (!fpInference) return nullptr;
  auto stats = std::make_unique<QVROutputStats>(*fpOptimizer, *fpInference, fpOmnibusTest.get(), fvParameters);
  stats->fpTypeILRStats = fpTypeILRStats.get();
  stats->fpTypeIIILRStats = fpTypeIIILRStats.get();
  return stats;
}

const QVRInferenceBase* QVRAlgorithm::GetFitInference() const { return fpInference.get(); }

std::unique_ptr<QVRScoreStats> QVRAlgorithm::MakeScorer() const {
  // Standard errors of the predictions from the reported covariance; the
  // leverage from the model-based one.
  return QVRScoreStats::Create(*fpSettings, *fpDesignMatrix, fpOptimizer->GetOriginalEstimates(),
                               fpInference ? &fpInference->GetCovariance() : nullptr, fpOptimizer->GetScale(),
                               fpOptimizer->GetK(), fpOptimizer->GetNNonRedundant(),
                               fpInference ? &fpInference->GetModelBasedCovariance() : nullptr);
}

void QVRAlgorithm::Display(const MCComponentDisplay::DisplayContext& display) const {
  display.DisplayStart("QVRAlgorithm");
  DisplayEffectInfo(display, fvEffectInfo);
  display.DisplayEnd("QVRAlgorithm");
}
