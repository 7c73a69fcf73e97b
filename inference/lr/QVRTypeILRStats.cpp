#include "inference/lr/QVRTypeILRStats.h"

#include "engine/design/QVRDesignMatrix.h"
#include "engine/optimizer/QVROptimizerForQVRM.h"
#include "engine/settings/QVRSettings.h"
#include "host/math/MCComponentDisplay.h"
#include "inference/QVRNestedSettings.h"
#include "inference/lr/QVRLRFitValues.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

namespace {

// Fits model j of the sequence; false only for a stop request (in status).
bool FitNestedModel(QVRStatus& status, const QVROptimizerForQVRM& full, int32_t j, QVRNestedModelFit& model) {
  const QVR::QVRSettings& settings = full.GetSettings();
  QVR::QVRSettings nested = MakeNestedModelSettings(settings, j);
  // The user's initial values are sized for the full model's parameters, so they cannot seed a
  // smaller model.
  nested.SetInitParams({});
  // A model without any parameter has nothing to transform.
  if (j == 0 && !settings.GetIntercept() && settings.GetDistType() != QVR::DistributionType::OrdinalMultinomial)
    nested.SetDataTransform(false);
  // The full model's record iterator is rewound with a new pass, so every nested model reads the
  // same records.
  MCCommon::MultiPassRecordIter* iterator = full.GetDesignMatrix().GetIterator();
  QVRDesignMatrix design(nested);
  QVRStatus read;
  // When the iterator is absent, cannot restart or the read fails, the model keeps a missing
  // log-likelihood; its status is the read's error, or InternalError when the read itself reported
  // none.
  if (iterator == nullptr || !iterator->NewPass() || design.ReadRecords(read, iterator).IsError()) {
    if (read.IsCancelled()) return !(status = read).IsError();
    model.fStatus = read.IsError() ? read : QVRStatus(ErrorCode::InternalError, false);
    return true;
  }
  QVROptimizerForQVRM optimizer(design, true);
  optimizer.SetListener(settings.GetTypeIListener());
  optimizer.SetReportIndex(j);
  QVRStatus fitted;
  optimizer.Fit(fitted);
  if (fitted.IsCancelled()) {
    status = fitted;
    return false;
  }
  model.fStopping = optimizer.GetStopping();
  model.fbInvalidCases = optimizer.HasInvalidRecords();
  if (fitted.IsError() || optimizer.AllRecordsInvalid()) {
    model.fStatus = optimizer.AllRecordsInvalid() ? QVRStatus(ErrorCode::AllInvalidRecordsForLinkFunction, false)
                                                  : fitted;
    return true;
  }
  // Written as a negated comparison so that a NaN scale is rejected along with zero and negative
  // values.
  if (!(optimizer.GetScale() > 0.0)) {
    model.fStatus = QVRStatus(ErrorCode::ScaleIsZero, false);
    return true;
  }
  // Under the deviance or Pearson scale the log-likelihood is re-taken at the full model's φ̂, so
  // every model in the sequence is compared at one scale.
  if (IsScaleFromDevianceOrPearson(settings)) {
    QVRStatus post;
    if (optimizer.PostEstimation(post, true, full.GetScale()).IsCancelled()) {
      status = post;
      return false;
    }
  }
  model.fLogLikelihood = TestLogLikelihood(optimizer);
  model.fNParameters = optimizer.GetNNonRedundant();
  const QVR::QVRWarningList& warnings = optimizer.GetWarnings();
  model.fStatus = warnings.empty() ? QVRStatus() : warnings.back();
  // A missing log-likelihood with no warning would otherwise leave the tests without any reason,
  // so it is recorded as InternalError.
  if (MCMV::IsMissing(model.fLogLikelihood) && model.fStatus.IsOK())
    model.fStatus = QVRStatus(ErrorCode::InternalError, false);
  return true;
}

} // namespace

QVRStatus& DoTypeILRTests(QVRStatus& status, QVROptimizerForQVRM& fit, double nu, QVRTypeILRStats& result) {
  status = QVRStatus();
  const QVR::QVRSettings& settings = fit.GetSettings();
  const int32_t q = settings.GetNModelEffects();
  const bool withF = IsScaleFromDevianceOrPearson(settings);
  // q effects need q+1 models, M₀ through M_q, and q tests.
  result.fvModels.assign(static_cast<size_t>(q) + 1, QVRNestedModelFit());
  result.fvTests.assign(static_cast<size_t>(q), QVRLRTestResult());
  for (int32_t j = 0; j <= q; ++j) {
    if (!FitNestedModel(status, fit, j, result.fvModels[static_cast<size_t>(j)])) return result.fStatus = status;
  }
  int32_t nTested = 0;
  for (int32_t j = 1; j <= q; ++j) {
    const QVRNestedModelFit& reduced = result.fvModels[static_cast<size_t>(j) - 1];
    const QVRNestedModelFit& larger = result.fvModels[static_cast<size_t>(j)];
    QVRLRTestResult& test = result.fvTests[static_cast<size_t>(j) - 1];
    // Both fits of a comparison count: the larger one is the reduced model
    // of the next test.
    test.MarkRestrictedFit(reduced.fStopping, reduced.fbInvalidCases);
    test.MarkRestrictedFit(larger.fStopping, larger.fbInvalidCases);
    // The status precedence is: the reduced model's error, then the larger model's error, then the
    // reduced model's warning, and otherwise the larger model's status (OK or its warning).
    test.fStatus = reduced.fStatus.IsError() ? reduced.fStatus
                   : larger.fStatus.IsError() ? larger.fStatus
                   : !reduced.fStatus.IsOK()  ? reduced.fStatus
                                              : larger.fStatus;
    if (MCMV::IsMissing(reduced.fLogLikelihood) || MCMV::IsMissing(larger.fLogLikelihood)) continue;
    // The df is the difference in non-redundant parameters; for example, M_{j−1} with 3 and M_j
    // with 5 gives a test on 2 df.
    test.Compute(larger.fLogLikelihood, reduced.fLogLikelihood, larger.fNParameters - reduced.fNParameters, withF, nu);
    if (!MCMV::IsMissing(test.fChiSquare)) ++nTested;
  }
  // With q = 0 there are no tests, and the status stays OK rather than NoValidLRTests.
  result.fStatus = q > 0 && nTested == 0 ? QVRStatus(ErrorCode::NoValidLRTests, true) : QVRStatus();
  return status = result.fStatus;
}

void QVRTypeILRStats::Display(const MCComponentDisplay::DisplayContext& display) const {
  if (!display.IsOn()) return;
  display.DisplayStart("QVRTypeILRStats");
  for (size_t e = 0; e < fvTests.size(); ++e) {
    const QVRLRTestResult& t = fvTests[e];
    display.DisplayI("Effect index", static_cast<int64_t>(e));
    display.DisplayD("Chi-square statistic", t.fChiSquare);
    display.DisplayD("Degrees of freedom", t.fDF);
    display.DisplayD("P-value for chi-square", t.fSig);
    display.DisplayD("F statistic or missing", t.fF);
    display.DisplayD("Second df for F or missing", t.fDF2);
    display.DisplayD("P-value for F or missing", t.fSigF);
  }
  for (const QVRNestedModelFit& m : fvModels) {
    display.DisplayD("Log-likelihood of the nested model", m.fLogLikelihood);
    display.DisplayI("Non-redundant parameters of the nested model", m.fNParameters);
  }
  display.DisplayEnd("QVRTypeILRStats");
}
