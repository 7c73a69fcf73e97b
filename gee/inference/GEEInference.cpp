#include "gee/inference/GEEInference.h"

#include <utility>

#include "engine/settings/QVRSettings.h"
#include "gee/estimation/GEEOptimizer.h"
#include "gee/inference/GEEModelEffectTestGSS.h"
#include "gee/subjects/GEEDesignMatrix.h"
#include "host/math/MCComponentDisplay.h"
#include "host/math/MCDistFun.h"
#include "inference/QVRCorrelationOfEstimates.h"
#include "inference/QVRDefaultModelEffectTest.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

// The robust flag of the base class comes from the GEE covariance-estimator setting, fixed at
// construction.
GEEInference::GEEInference(GEEOptimizer& fit)
    : QVRInferenceBase(fit.GetSettings(), fit.GetSettings().GetGEECovEstimator() == QVR::CovEstimatorType::Robust),
      fFit(fit) {}

GEEInference::~GEEInference() = default;

QVRStatus& GEEInference::ComputeCovariance(QVRStatus& status) {
  status = QVRStatus();
  const int32_t q = fFit.GetNParams();
  const MCSymMatrix& inverse = fFit.GetCovariance();
  // A fit covariance of the wrong order leaves every matrix as it was and returns the warning.
  if (inverse.GetNRows() != q) return status = QVRStatus(ErrorCode::ComputeCovarianceFailed, true);
  if (fFit.GetScale() > 0.0) {
    fDesignModel = inverse;
    // Sandwich H⁻MH⁻; when it fails, the robust matrix is resized to q rows as in the φ ≤ 0 branch
    // and a warning is returned.
    if (!inverse.ComputeSandwich(fFit.GetMiddle(), fDesignRobust)) {
      status = QVRStatus(ErrorCode::ComputeCovarianceFailed, true);
      fDesignRobust.SetNRows(q);
    }
  } else {
    fDesignModel.SetNRows(q);
    fDesignRobust.SetNRows(q);
  }
  // R Σ R′ on the original scale.
  const GEEDesignMatrix& design = fFit.GetGEEDesignMatrix();
  // When either product fails, both estimators fall back to design coordinates, so the pair always
  // stays on one scale.
  if (design.IsTransformed()) {
    if (!fDesignRobust.ComputeRSRTrans(design.GetTransformR(), fRobust) ||
        !fDesignModel.ComputeRSRTrans(design.GetTransformR(), fModel)) {
      status = QVRStatus(ErrorCode::ComputeCovarianceFailed, true);
      fRobust = fDesignRobust;
      fModel = fDesignModel;
    }
  } else {
    fRobust = fDesignRobust;
    fModel = fDesignModel;
  }
  // The chosen estimator feeds the parameter statistics, the effect tests and the correlation of
  // estimates.
  fCovariance = fbRobust ? fRobust : fModel;
  CorrelationOfEstimates(fCovariance, fCorrelation);
  return status;
}

QVRStatus& GEEInference::ComputeParameterStats(QVRStatus& status) {
  status = QVRStatus();
  fvParamStats.clear();
  const int32_t p = fFit.GetNParams();
  const std::vector<double>& beta = fFit.GetOriginalEstimates();
  if (fCovariance.GetNRows() != p || static_cast<int32_t>(beta.size()) != p)
    return status = QVRStatus(ErrorCode::ComputeCovarianceFailed, true);
  // Two-sided normal quantile: a CI level of 0.95 gives IdfNorm(0.975), about 1.96.
  const double z = MCDistFun::IdfNorm(0.5 * fSettings.GetCILevel() + 0.5, 0.0, 1.0);
  const MCBitSet& final = fFit.GetFinalRedundancy();
  for (int32_t i = 0; i < p; ++i) {
    const double estimate = beta[static_cast<size_t>(i)];
    QVRRegrParameterStats stats;
    // Only parameters in the final non-redundant set get Wald statistics; aliased ones keep their
    // estimate and the redundant flag.
    if (final.IsIn(i)) {
      stats = WaldParameterStats(estimate, fCovariance.GetElem(i, i), z);
    } else {
      stats.fEstimate = estimate;
      stats.fbRedundant = true;
    }
    fvParamStats.push_back(stats);
  }
  QVRRegrParameterStats scale;
  scale.fEstimate = fFit.GetScale();
  fvParamStats.push_back(scale);
  // The k record follows the scale only for the negative binomial, giving p + 1 or p + 2 records
  // in all.
  if (fSettings.GetDistType() == QVR::DistributionType::NegativeBinomial) {
    QVRRegrParameterStats k;
    k.fEstimate = fFit.GetK();
    fvParamStats.push_back(k);
  }
  return status;
}

QVRStatus& GEEInference::BuildEffectTestData(QVRStatus& status, QVREffectTestData& data) const {
  status = QVRStatus();
  const GEEDesignMatrix& design = fFit.GetGEEDesignMatrix();
  data.fpSettings = &fSettings;
  data.fpDesignMatrix = &design;
  data.fNonRedundant = FittedRowColumns(design, fFit.GetFinalRedundancy());
  // The GEE information over every parameter, the aliased ones included:
  // their linear relations are what makes a hypothesis average over the
  // levels of the factors (the fit's own information is 0 in their rows).
  MCSymMatrix information;
  // A cancellation passes through unchanged; any other failure becomes an internal error with the
  // warning flag.
  if (fFit.FullInformation(status, information).IsError()) {
    if (status.IsCancelled()) return status;
    return status = QVRStatus(ErrorCode::InternalError, true);
  }
  // Non-multinomial models keep the information in design coordinates and mark it transformed when
  // the design is.
  if (!design.IsMultinomial()) {
    data.fSSCP = std::move(information);
    data.fbSSCPTransformed = design.IsTransformed();
    return status;
  }
  // On the original scale: β̃ = T β gives T′ H T.
  MCSymMatrix original;
  if (design.IsTransformed()) {
    if (!information.ComputeRTransSR(design.GetTransformT(), original))
      return status = QVRStatus(ErrorCode::InternalError, true);
  } else {
    original = std::move(information);
  }
  // Multinomial information moves to the original scale before its threshold columns are summed,
  // so it is then marked untransformed.
  if (!ThresholdSummedSSCP(design, original, data.fSSCP))
    return status = QVRStatus(ErrorCode::InternalError, true);
  data.fbSSCPTransformed = false;
  return status;
}

QVRStatus& GEEInference::ComputeEffectTests(QVRStatus& status, QVR::QVRWarningList& warnings) {
  status = QVRStatus();
  const QVR::AnalysisType analysis = fSettings.GetAnalysisType();
  if (analysis == QVR::AnalysisType::None) return status;
  // Without a covariance of the parameters' order the tests are skipped and the failure is a
  // warning.
  if (fCovariance.GetNRows() != fFit.GetNParams()) {
    status = QVRStatus(ErrorCode::ComputeCovarianceFailed, true);
    QVR::AddWarning(status, warnings);
    return status;
  }
  fpTester = std::make_unique<QVRModelTests>(fFit.GetOriginalEstimates(), fCovariance, QVR::StatTestType::ChiSquare,
                                             QVR::PAdjustType::LSD, fSettings.GetCILevel(), MCMV::gMissingValue);
  QVREffectTestData data;
  // Cancellation returns at once; any other failure to build the data becomes a warning and no
  // test runs.
  if (BuildEffectTestData(status, data).IsCancelled()) return status;
  if (!status.IsOK()) {
    QVR::AddWarning(status, warnings);
    return status;
  }
  return RunEffectTests(status, analysis, data, fpTester.get(), fpTypeIModelTestStats, fpTypeIIIModelTestStats, fGEF,
                        warnings);
}

QVRStatus& GEEInference::ComputeScoreTests(QVRStatus& status, QVR::QVRWarningList& warnings) {
  status = QVRStatus();
  fpTypeIScore.reset();
  fpTypeIIIScore.reset();
  // Score tests reuse the L matrices of the Wald tests, so at least one analysis must have run.
  if (!fpTypeIModelTestStats && !fpTypeIIIModelTestStats) {
    return status = QVRStatus(ErrorCode::LMatrixNotExist, false);
  }
  GEEModelEffectTestGSS tests(fFit);
  QVRStatus last;
  // Type I first, as the Wald tests ran.
  for (auto [wald, score] : {std::pair{fpTypeIModelTestStats.get(), &fpTypeIScore},
                             std::pair{fpTypeIIIModelTestStats.get(), &fpTypeIIIScore}}) {
    if (wald == nullptr) continue;
    // Cancellation stops both analyses at once; other failures are remembered and the second
    // analysis still runs.
    if (tests.Compute(status, *wald, *score, warnings).IsCancelled()) return status;
    if (!status.IsOK()) last = status;
  }
  // The last non-OK status of the two analyses, or OK when both succeeded.
  return status = last;
}

void GEEInference::Display(const MCComponentDisplay::DisplayContext& display) const {
  display.DisplayStart("GEEInference");
  display.DisplayB("Robust covariance", fbRobust);
  display.DisplaySM("Robust covariance matrix", fRobust);
  display.DisplaySM("Model-based covariance matrix", fModel);
  for (const QVRRegrParameterStats& s : fvParamStats) {
    display.DisplayD("Parameter Estimate", s.fEstimate);
    display.DisplayD("Standard Error", s.fStdError);
  }
  if (fpTypeIModelTestStats) fpTypeIModelTestStats->Display(display);
  if (fpTypeIIIModelTestStats) fpTypeIIIModelTestStats->Display(display);
  display.DisplayEnd("GEEInference");
}
