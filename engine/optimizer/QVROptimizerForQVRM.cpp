#include "engine/optimizer/QVROptimizerForQVRM.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/ProgressListener.h"
#include "engine/optimizer/QVRConvergenceChange.h"
#include "engine/optimizer/QVRStepHalving.h"
#include "engine/design/QVRDesignMatrix.h"
#include "engine/families/QVRVarianceFunc.h"
#include "engine/passes/QVRPostStatFactory.h"
#include "engine/passes/QVRPreStatFactory.h"
#include "engine/settings/QVRSettings.h"
#include "host/math/MCStopProcessor.h"

using QVR::ErrorCode;
using QVR::QVRStatus;
using Stop = QVR::QVRStoppingCriterion;

namespace {

constexpr double kEpsilon = 2.220446049250313e-16;
// The Hessian criterion that the settings switch off is still looked at:
// above this value of g′Σg convergence is reported without it.
constexpr double kHessianNotMet = 0.0001;
// Halvings of the initial step towards the intercept-only start.
constexpr int32_t kMaxStartHalvings = 30;

QVRStatus Warning(ErrorCode code) { return QVRStatus(code, true); }
QVRStatus Error(ErrorCode code) { return QVRStatus(code, false); }

using QVR::ConvergenceChange;

} // namespace

QVROptimizerForQVRM::QVROptimizerForQVRM(QVRDesignMatrix& designMatrix, bool testMode)
    : QVROptimizer(designMatrix),
      fpLLGradHessian(std::make_unique<QVRLLGradHessian>(designMatrix, this)),
      fMaxIter(designMatrix.GetSettings().GetMaxIter()),
      fCheckSepIter(designMatrix.GetSettings().GetCheckSepIter()),
      fMaxStepHalving(designMatrix.GetSettings().GetMaxStepHalving()),
      fbTestMode(testMode),
      // The cumulative-link multinomial has an observed information that
      // differs from the expected one even for the logit.
      fbCanonical(designMatrix.GetSettings().IsCanonicalLink() && !designMatrix.IsMultinomial()) {
  fPhi = fPhiPrev = fpLLGradHessian->GetScale();
  fK = fKPrev = fpLLGradHessian->GetK();
}

QVROptimizerForQVRM::~QVROptimizerForQVRM() = default;

double QVROptimizerForQVRM::GetReportedLogLikelihood() const {
  return fSettings.GetLLFuncType() == QVR::LogLikeType::Kernel ? fLogLikelihood : fFullLogLikelihood;
}

bool QVROptimizerForQVRM::UseExpectedHessian(int32_t hybridCount) const {
  switch (fSettings.GetOptimMethod()) {
    case QVR::OptimizationMethod::Fisher:
      return true;
    case QVR::OptimizationMethod::NewtonRaphson:
      return false;
    case QVR::OptimizationMethod::Hybrid:
      return hybridCount <= fSettings.GetFisherIters();
  }
  return true;
}

double QVROptimizerForQVRM::ReferenceSpread() const {
  // The response's spread about its mean (weighted by f·ω with an omega
  // column), or Σ f·ω·y without an intercept.
  const QVRDataStats& stats = fDesignMatrix.GetDataStatistics();
  if (!fDesignMatrix.HasIntercept()) return stats.fSumWeightDep;
  return fSettings.GetOmegaIndex() >= 0 ? stats.fDependent2W.fM2 : stats.fDependent.fM2;
}

double QVROptimizerForQVRM::ScaleFloor(int32_t q) const {
  // A scale below this is zero relative to the data: a perfect fit. The
  // variance that φ gives a record at the mean response, φ·V(ȳ), is compared
  // with the rounding of the response's own spread,
  //   q·ε·(M2 + ε·Σ f ω y²),
  // M2 = Σ f ω (y − ȳ)² (about 0 without an intercept). Both sides are in
  // the response's squared units, so the decision does not change when the
  // response is multiplied by any factor, and ε·Σ f ω y² is the rounding of
  // the responses themselves, the spread that a constant response leaves to
  // a least-squares solution.
  const double legacy = std::min(1e-8, ReferenceSpread() * kEpsilon * q);
  const QVR::DistributionType distribution = fSettings.GetDistType();
  // The binomial and multinomial responses are proportions and categories,
  // which have no unit to change; their variance at a mean is not formed.
  if (distribution == QVR::DistributionType::Binomial || distribution == QVR::DistributionType::OrdinalMultinomial)
    return legacy;
  const QVRDataStats& stats = fDesignMatrix.GetDataStatistics();
  const DataStat& y = fSettings.GetOmegaIndex() >= 0 ? stats.fDependent2W : stats.fDependent;
  const double aboutZero = y.fM2 + y.fWeightedN * y.fMean * y.fMean;
  const double spread = fDesignMatrix.HasIntercept() ? y.fM2 : aboutZero;
  const double parameter =
      distribution == QVR::DistributionType::NegativeBinomial && fbKMLE ? fK : fSettings.GetDistParam();
  const std::unique_ptr<IQVRVarianceFunc> variance = CreateVarianceFunc(distribution, parameter);
  const double v = variance ? variance->Variance(y.fMean) : MCMV::gMissingValue;
  if (MCMV::IsMissing(v) || !(v > 0.0) || !std::isfinite(v)) return legacy;
  const double floor = q * kEpsilon * (spread + kEpsilon * aboutZero) / v;
  return std::isfinite(floor) ? floor : legacy;
}

void QVROptimizerForQVRM::FixInitialRedundancy(const MCBitSet& set) {
  MCBitSet full = set;
  full.Resize(fNParams);
  if (HasExtraParameter()) full.Resize(fNParams + 1, set.Size() > fNParams ? set.IsIn(fNParams) : true);
  fInitRedunInfo = full;
  fFinalRedunInfo = full;
  fCurrentRedunInfo = full;
  // Later passes accumulate the non-redundant regression parameters only,
  // and an aliased parameter's estimate is 0.
  fpLLGradHessian->SetRedundancy(full.GetSubset(0, fNParams));
  for (int32_t j = 0; j < fNParams; ++j)
    if (!fInitRedunInfo.IsIn(j)) fvBeta[j] = 0.0;
}

QVRStatus& QVROptimizerForQVRM::RedundancyFromHessianAtStart(QVRStatus& status) {
  // Aliasing is a property of the design: it is read from the expected
  // information, which has the design's rank at any point. The observed
  // information at a start far from the maximum may be indefinite, and its
  // factorization would declare parameters redundant that are not.
  const bool expected = fbExpectedHessian;
  fbExpectedHessian = true;
  Evaluate(status, false);
  fbExpectedHessian = expected;
  if (status.IsError()) return status;
  fInitHessian = fHessian;
  MCBitSet set;
  std::vector<double> step;
  MCSymMatrix inverse;
  if (!Invert(fHessian, fvGradient, inverse, set, step)) return status = Error(ErrorCode::InternalError);
  FixInitialRedundancy(set);
  return status;
}

QVRStatus& QVROptimizerForQVRM::Evaluate(QVRStatus& status, bool logLikelihoodOnly) {
  if (fbKMLE && !fpLLGradHessian->SetK(fK)) return status = Error(ErrorCode::CantBuildModel);
  fpLLGradHessian->SetFisher(fbExpectedHessian);
  fpLLGradHessian->Compute(status, fvBeta, fPhi, logLikelihoodOnly);
  fNBadRecords = fpLLGradHessian->GetNBadRecords();
  fLogLikelihood = fpLLGradHessian->GetLogLikelihood();
  fbAllInvalid = status.HasCode(ErrorCode::AllInvalidRecordsForLinkFunction);
  if (status.IsError()) return status;
  if (MCMV::IsMissing(fLogLikelihood)) return status = Error(ErrorCode::CantBuildModel);
  if (!logLikelihoodOnly) {
    fvGradient = fpLLGradHessian->GetGradient();
    fHessian = fpLLGradHessian->GetHessian();
  }
  return status;
}

bool QVROptimizerForQVRM::InvertCurrent() {
  if (!Invert(fHessian, fvGradient, fInverse, fCurrentRedunInfo, fvDelta)) return false;
  if (fCurrentRedunInfo.IsNewFalse(fInitRedunInfo)) fbUnexpectedSingularity = true;
  return true;
}

QVRStatus& QVROptimizerForQVRM::InvertForStep(QVRStatus& status) {
  fbFisherFallback = false;
  const bool wasSingular = fbUnexpectedSingularity;
  if (!InvertCurrent()) return status = Error(ErrorCode::InternalError);
  if (fbExpectedHessian || wasSingular || !fbUnexpectedSingularity) return status;
  // Away from the maximum the observed information can be indefinite. The
  // expected information at the same point has the rank of the design, so
  // its step still climbs; the observed information is tried again at the
  // next point.
  fObservedHessian = fHessian;
  fObservedInverse = fInverse;
  fObservedRedunInfo = fCurrentRedunInfo;
  fbUnexpectedSingularity = false;
  fbExpectedHessian = true;
  Evaluate(status, false);
  fbExpectedHessian = false;
  if (status.IsError()) return status;
  if (!InvertCurrent()) return status = Error(ErrorCode::InternalError);
  if (fbUnexpectedSingularity) {
    // Aliasing: the expected information lost rank too. The observed one is
    // what the fit reports.
    fHessian = fObservedHessian;
    fInverse = fObservedInverse;
    fCurrentRedunInfo = fObservedRedunInfo;
    return status;
  }
  fbFisherFallback = true;
  ++fNFisherFallbacks;
  return status;
}

void QVROptimizerForQVRM::TakeStep(double step) {
  for (int32_t j = 0; j < fNParams; ++j) fvBeta[j] = fvBetaPrev[j] + step * fvDelta[j];
  if (static_cast<int32_t>(fvDelta.size()) > fNParams) {
    const double delta = step * fvDelta[fNParams];
    if (fbPhiMLE) fPhi = std::exp(std::log(fPhiPrev) + delta);
    if (fbKMLE) fK = std::exp(std::log(fKPrev) + delta);
  }
}

bool QVROptimizerForQVRM::CheckPerfectFit() {
  const int32_t q = fCurrentRedunInfo.InRange(0, fNParams) + (HasExtraParameter() ? 1 : 0);
  if (fPhi > 0.0 && ScaleFloor(q) > fPhi) fPhi = 0.0;
  if (fPhi > 0.0 && !(fbKMLE && fK < 0.0)) return false;
  fvGradient.assign(static_cast<size_t>(q), MCMV::gMissingValue);
  fHessian.SetNRows(q);
  fInverse.SetNRows(q);
  for (int32_t i = 0; i < q; ++i) {
    for (int32_t k = 0; k <= i; ++k) {
      fHessian.SetElem(i, k, MCMV::gMissingValue);
      fInverse.SetElem(i, k, MCMV::gMissingValue);
    }
  }
  fLogLikelihood = MCMV::gMissingValue;
  fReportedLogLikelihood = MCMV::gMissingValue;
  fDeviance = 0.0;
  fPearson = 0.0;
  AddWarning(Warning(ErrorCode::ScaleIsZero));
  if (fbPhiMLE) AddWarning(Warning(ErrorCode::PerfectFit));
  fbPerfectFit = true;
  return true;
}

double QVROptimizerForQVRM::ReportConstant() {
  // The non-kernel part depends on the responses, the weights, φ and k, never
  // on β. The likelihood passes therefore stay kernel-only (no per-record
  // work for a constant that is rarely shown, and none at all while reports
  // are off), and the constant is formed here by the post-estimation's own
  // record pass, only when a report is made and φ or k moved since the last
  // one: once per fit for a fixed scale and k, once per report otherwise.
  const double k = fSettings.GetDistType() == QVR::DistributionType::NegativeBinomial ? fK : 1.0;
  if (fbReportConstantSet && fReportConstantPhi == fPhi && fReportConstantK == k) return fReportConstant;
  QVRPostStatFactory post(fDesignMatrix);
  if (fSettings.GetDistType() == QVR::DistributionType::NegativeBinomial && k > 0.0) post.SetK(k);
  QVRStatus pass;
  post.ComputeConstant(pass, fPhi);
  // A cancelled or failed pass leaves the value missing and is not kept.
  if (pass.IsCancelled() || pass.IsError()) return MCMV::gMissingValue;
  fReportConstant = post.GetLogLikelihoodConstant();
  fReportConstantPhi = fPhi;
  fReportConstantK = k;
  fbReportConstantSet = true;
  return fReportConstant;
}

void QVROptimizerForQVRM::ReportIteration(int32_t iteration) {
  // The value shown is the form the settings ask for; convergence keeps
  // judging the kernel (fLogLikelihood).
  fReportedLogLikelihood = fbAllInvalid ? MCMV::gMissingValue : fLogLikelihood;
  if (fpListener != nullptr && fSettings.GetLLFuncType() == QVR::LogLikeType::Full &&
      !MCMV::IsMissing(fReportedLogLikelihood)) {
    const double constant = ReportConstant();
    fReportedLogLikelihood = MCMV::IsMissing(constant) ? MCMV::gMissingValue : fReportedLogLikelihood + constant;
  }
  Report(iteration, fNStepHalvings, fReportedLogLikelihood, fNBadRecords, !fbAllInvalid, fbTestMode);
}

QVRStatus& QVROptimizerForQVRM::Fit(QVRStatus& status) {
  status = QVRStatus();
  if (fpListener != nullptr) fReporter.SetStartTime(QVR::QVRReporter::NowMilliseconds());
  if (fSettings.GetScaleType() == QVR::ScaleType::MLE && fbKMLE) {
    fStatus = Error(ErrorCode::ScaleAndKBothMle);
    return status = fStatus;
  }

  if (fSettings.GetDistType() == QVR::DistributionType::Normal && fSettings.GetLinkType() == QVR::LinkType::Identity) {
    ClosedFormSolution(status);
  } else {
    ComputeInitialValues(status);
    const bool singular = status.HasCode(ErrorCode::SingularHessian);
    if (!status.IsError() && !singular && fPhi > 0.0 && fMaxIter != 0) IterationLoop(status);
  }

  if (fNBadRecords > 0 && !fbAllInvalid) {
    fbInvalidRecords = true;
    AddWarning(Warning(ErrorCode::InvalidRecordsForLinkFunction));
  }
  if (fbAllInvalid) {
    status = Warning(ErrorCode::AllInvalidRecordsForLinkFunction);
    AddWarning(status);
    fbInvalidRecords = true;
  }
  if (!status.IsError() && !fbAllInvalid) CheckPerfectFit();
  if (!status.IsError() && !fbAllInvalid && !BackTransform()) status = Error(ErrorCode::InternalError);
  if (!status.IsError() && !fbAllInvalid) fbEstimationDone = true;
  fStatus = status;
  return status;
}

QVRStatus& QVROptimizerForQVRM::ClosedFormSolution(QVRStatus& status) {
  // The weighted least-squares solution does not depend on φ; it is solved
  // at the fixed scale, or at 1 when φ is estimated.
  QVRClosedFormFactory closedForm(fDesignMatrix);
  const double phiSolve = fPhi > 0.0 ? fPhi : 1.0;
  if (closedForm.Solve(status, phiSolve).IsError()) {
    fbAllInvalid = status.HasCode(ErrorCode::AllInvalidRecordsForLinkFunction);
    return status;
  }
  fvBeta = closedForm.GetBeta();
  fInitHessian = closedForm.GetInitialHessian();
  FixInitialRedundancy(closedForm.GetRedundancy());
  fClosedFormSSCP = closedForm.GetSSCP();
  fbClosedForm = true;
  fbExpectedHessian = true;

  if (fbPhiMLE) {
    // Start the scale search at the residual sum of squares of the solution,
    // z′Wz − β′X′Wz, over the weights: φ = Σ f ω (y − μ)² / Σ f.
    const int32_t p = fNParams;
    double rss = fClosedFormSSCP.GetElem(p, p);
    for (int32_t j = 0; j < p; ++j) rss -= fvBeta[j] * fClosedFormSSCP.GetElem(j, p);
    double start = rss * phiSolve / fDesignMatrix.GetSumWeights();
    const int32_t q = fCurrentRedunInfo.InRange(0, fNParams) + 1;
    // z′Wz − β′X′Wz loses what it has beyond the rounding of z′Wz. Below
    // that level the residuals are summed directly, record by record
    // (Σ f ω (y − μ)², the Pearson sum at φ = 1).
    const double cancellation = 64.0 * kEpsilon * std::fabs(fClosedFormSSCP.GetElem(p, p)) * phiSolve;
    if (!(rss * phiSolve > cancellation)) {
      QVRPostStatFactory post(fDesignMatrix);
      QVRStatus pass;
      post.Compute(pass, fvBeta, 1.0);
      if (pass.IsCancelled()) return status = pass;
      if (pass.IsOK() && !MCMV::IsMissing(post.GetPearson()))
        start = post.GetPearson() / fDesignMatrix.GetSumWeights();
    }
    if (std::isfinite(start) && !(start > ScaleFloor(q))) {
      // The residuals are the rounding of the solution: a perfect fit,
      // whose likelihood has no maximum in φ to search for.
      fPhi = 0.0;
    } else {
      fpLLGradHessian->SetScale(std::isfinite(start) && start > 0.0 ? start : 1.0);
      if (fpLLGradHessian->EstimateScale(status, fvBeta).IsError()) return status;
      fPhi = fpLLGradHessian->GetScale();
    }
  }
  fvBetaPrev = fvBeta;
  fPhiPrev = fPhi;
  fStopping = Stop::NoIterations;

  // The log-likelihood, gradient and information at the solution.
  if (!CheckPerfectFit()) {
    if (Evaluate(status, false).IsError()) return status;
    if (!InvertCurrent()) return status = Error(ErrorCode::InternalError);
  }
  fLogLikelihoodPrev = fLogLikelihood;
  ReportIteration(0);
  return status;
}

QVRStatus& QVROptimizerForQVRM::InitialBeta(QVRStatus& status) {
  QVRPreStatFactory& pre = fpLLGradHessian->GetPreStatFactory();
  if (fDesignMatrix.IsMultinomial()) {
    // Thresholds from the cumulative response proportions, effects 0; the
    // information is evaluated there.
    if (pre.MultinomialInitialBeta(status).IsError()) {
      fbAllInvalid = status.HasCode(ErrorCode::AllInvalidRecordsForLinkFunction);
      return status;
    }
    fvBeta = pre.GetBeta();
    if (RedundancyFromHessianAtStart(status).IsError()) return status;
  } else {
    if (pre.InitialBeta(status, fPhi > 0.0 ? fPhi : 1.0).IsError()) {
      fbAllInvalid = status.HasCode(ErrorCode::AllInvalidRecordsForLinkFunction);
      return status;
    }
    fvBeta = pre.GetBeta();
    fInitHessian = pre.GetInitialHessian();
    FixInitialRedundancy(pre.GetRedundancy());
    if (fDesignMatrix.HasIntercept() && MoveStartIntoRange(status).IsError()) return status;
  }
  if (fbPhiMLE) {
    // The likelihood search for φ starts at the moment estimate Σ f ω
    // (y − μ)²/V(μ) / Σ f: a search from 1 cannot reach a scale many orders
    // of magnitude smaller, as a (nearly) perfect fit has.
    QVRPostStatFactory post(fDesignMatrix);
    QVRStatus pass;
    post.Compute(pass, fvBeta, 1.0);
    if (pass.IsCancelled()) return status = pass;
    const double moment = pass.IsOK() && !MCMV::IsMissing(post.GetPearson())
                              ? post.GetPearson() / fDesignMatrix.GetSumWeights()
                              : MCMV::gMissingValue;
    if (moment == 0.0) {
      fPhi = 0.0;  // the initial step fits every record: a perfect fit
      return status;
    }
    fpLLGradHessian->SetScale(std::isfinite(moment) && moment > 0.0 ? moment : fPhi);
    if (fpLLGradHessian->EstimateScale(status, fvBeta).IsError()) return status;
    fPhi = fpLLGradHessian->GetScale();
  }
  return status;
}

QVRStatus& QVROptimizerForQVRM::ComputeInitialValues(QVRStatus& status) {
  status = QVRStatus();
  std::vector<double> init = fvInitParams;
  if (fSettings.IsGEE() && fMaxIter == 0) init.clear();
  const int32_t p = fNParams;
  if (fbKMLE) fK = MCMV::IsMissing(fSettings.GetInitDistParam()) ? 1.0 : fSettings.GetInitDistParam();
  if (fbKMLE && !fpLLGradHessian->SetK(fK)) return status = Error(ErrorCode::InitialParameterNumberInvalid);
  fbExpectedHessian = UseExpectedHessian(0);
  fStartEvaluation.fbValid = false;

  if (!init.empty()) {
    // p values, then φ when it is estimated (k starts at fInitDistParam).
    const size_t expected = static_cast<size_t>(p) + (fbPhiMLE ? 1u : 0u);
    if (init.size() != expected) return status = Error(ErrorCode::InitialParameterNumberInvalid);
    // The values are on the original scale; the fit works on the design
    // matrix's columns, β̃ = T β.
    const std::vector<double> original(init.begin(), init.begin() + p);
    if (fDesignMatrix.IsTransformed()) {
      fDesignMatrix.GetTransformT().ComputeRV(original, fvBeta);
    } else {
      fvBeta = original;
    }
    if (fbPhiMLE) fPhi = init[static_cast<size_t>(p)];
    if (!(fPhi > 0.0)) return status;  // no iterations from a scale that is not positive
    if (RedundancyFromHessianAtStart(status).IsError()) return status;
  } else if (InitialBeta(status).IsError()) {
    return status;
  }
  const bool sweptStart = init.empty() && !fDesignMatrix.IsMultinomial();
  if (status.IsWarning()) AddWarning(status);
  status = QVRStatus();
  fvBetaPrev = fvBeta;
  fPhiPrev = fPhi;
  fKPrev = fK;

  // Log-likelihood, gradient and information at the initial values: the
  // previous log-likelihood of the first iteration and its step.
  if (CheckPerfectFit()) return status;
  if (fStartEvaluation.fbValid && fStartEvaluation.fvBeta == fvBeta && fStartEvaluation.fPhi == fPhi &&
      fStartEvaluation.fK == fK) {
    status = fStartEvaluation.fStatus;  // the same pass, made by MoveStartIntoRange
  } else {
    Evaluate(status, false);
  }
  fStartEvaluation.fbValid = false;
  if (!status.IsError()) {
    if (InvertForStep(status).IsError()) return status;
    if (fbUnexpectedSingularity && sweptStart && RestrictInitialStep()) {
      fbUnexpectedSingularity = false;
      if (Evaluate(status, false).IsError()) return status;
      if (InvertForStep(status).IsError()) return status;
    }
    if (fbUnexpectedSingularity || (fInitRedunInfo.InRange(0, p) == 0 && p > 0)) {
      fStopping = Stop::SingularHessian;
      status = Warning(ErrorCode::SingularHessian);
      AddWarning(status);
    }
  }
  fLogLikelihoodPrev = fLogLikelihood;
  ReportIteration(0);
  return status;
}

QVRStatus& QVROptimizerForQVRM::MoveStartIntoRange(QVRStatus& status) {
  // The least-squares step fits g(μ0) linearly, and where the link or the
  // distribution bounds the mean (a power link under the binomial, the log
  // link under the binomial, the identity link under the Poisson) its linear
  // predictor can leave that range for some records. Those records drop out
  // of every likelihood pass; a step that brings them back adds their
  // (negative) terms and looks like a loss, so the iterations never recover
  // and end in step-halving failure far from the maximum. The intercept-only
  // start, η constant at the weighted mean of the working response (the
  // covariate columns are centred when the data are transformed; all other
  // parameters are 0), lies inside the range whenever the mean response
  // does; the start is halved towards it until no more records are out of
  // range than there.
  const QVRStatus warning = status;
  const std::vector<double> start = fvBeta;
  QVRStatus pass;
  // Mostly every record is in range at the start. With a fixed scale the
  // first iteration evaluates the log-likelihood, gradient and information
  // at this very point: that evaluation is made here, and when it finds no
  // record out of range (it counts every record a log-likelihood pass would,
  // and more) it is kept for the first iteration, which saves a pass.
  // Otherwise the log-likelihood pass counts the records out of range.
  if (!fbPhiMLE) {
    if (Evaluate(pass, false).IsCancelled()) return status = pass;
    if (!pass.IsError() && fNBadRecords == 0) {
      fStartEvaluation = {true, pass, fvBeta, fPhi, fK};
      return status = warning;
    }
  }
  if (Evaluate(pass, true).IsCancelled()) return status = pass;
  const int32_t badAtStart = pass.IsError() ? std::numeric_limits<int32_t>::max() : fNBadRecords;
  if (badAtStart == 0) return status = warning;
  const MCSymMatrix& sscp = fpLLGradHessian->GetPreStatFactory().GetSSCP();
  const double weight = sscp.GetElem(0, 0);
  if (!(weight > 0.0) || !fInitRedunInfo.IsIn(0)) return status = warning;
  std::vector<double> center(start.size(), 0.0);
  center[0] = sscp.GetElem(0, fNParams) / weight;
  fvBeta = center;
  if (Evaluate(pass, true).IsCancelled()) return status = pass;
  const int32_t badAtCenter = pass.IsError() ? std::numeric_limits<int32_t>::max() : fNBadRecords;
  if (badAtCenter < badAtStart) {
    double t = 1.0;
    for (int32_t half = 0; half < kMaxStartHalvings; ++half) {
      t *= 0.5;
      for (size_t j = 0; j < start.size(); ++j) fvBeta[j] = center[j] + t * (start[j] - center[j]);
      if (Evaluate(pass, true).IsCancelled()) return status = pass;
      if (!pass.IsError() && fNBadRecords <= badAtCenter) return status = warning;
    }
    fvBeta = center;
  } else {
    fvBeta = start;
  }
  return status = warning;
}

bool QVROptimizerForQVRM::RestrictInitialStep() {
  // The sweep of the initial step and the factorization of the information
  // judge an exactly aliased column against the same relative tolerance, but
  // on different sums, each rounded over every record: with many records a
  // column that the information shows to be aliased can pass the sweep's
  // test by rounding alone. The information decides; the initial step is
  // solved again without the columns it drops, which leaves the linear
  // predictor as it was up to that rounding.
  MCBitSet kept = fInitRedunInfo.GetSubset(0, fNParams);
  bool dropped = false;
  for (int32_t j = 0; j < fNParams; ++j) {
    if (kept.IsIn(j) && !fCurrentRedunInfo.IsIn(j)) {
      kept.Set(j, false);
      dropped = true;
    }
  }
  if (!dropped || fCurrentRedunInfo.IsNewFalse(kept)) return false;
  MCSymMatrix sscp = fpLLGradHessian->GetPreStatFactory().GetSSCP();
  for (int32_t j = 0; j < fNParams; ++j) {
    if (kept.IsIn(j)) continue;
    for (int32_t k = 0; k <= fNParams; ++k) sscp.SetElem(j, k, 0.0);
  }
  MCBitSet swept;
  if (sscp.GetRegCoeffs(fSettings.GetSingularTol(), fvBeta, &swept) < 0) return false;
  swept.Resize(fNParams);
  FixInitialRedundancy(swept);
  fvBetaPrev = fvBeta;
  return true;
}

bool QVROptimizerForQVRM::CheckConvergence() {
  // 1. Log-likelihood (the kernel).
  const double llTol = fbTestMode ? fSettings.GetTestConvTol() : fSettings.GetLLConvTol();
  const QVR::ConvergenceType llType = fbTestMode ? fSettings.GetTestConvType() : fSettings.GetLLConvType();
  if (llTol != 0.0 && !(llTol > ConvergenceChange(fLogLikelihood, fLogLikelihoodPrev, llType))) return false;
  if (fbTestMode) return true;

  // 2. Parameters, with log φ and log k.
  const double paramTol = fSettings.GetParamConvTol();
  if (paramTol != 0.0) {
    const QVR::ConvergenceType type = fSettings.GetParamConvType();
    double largest = 0.0;
    for (int32_t j = 0; j < fNParams; ++j)
      largest = std::max(largest, ConvergenceChange(fvBeta[j], fvBetaPrev[j], type));
    if (fbPhiMLE) largest = std::max(largest, ConvergenceChange(std::log(fPhi), std::log(fPhiPrev), type));
    if (fbKMLE) largest = std::max(largest, ConvergenceChange(std::log(fK), std::log(fKPrev), type));
    if (!(paramTol > largest)) return false;
  }

  // 3. Hessian: g′Σg, relative to |L|.
  const double hessTol = fSettings.GetHessConvTol();
  double gsg = fInverse.ComputeVSV(fvGradient);
  if (MCMV::IsMissing(gsg)) gsg = 0.0;
  if (hessTol != 0.0) {
    const double value =
        fSettings.GetHessConvType() == QVR::ConvergenceType::Relative ? gsg / (std::fabs(fLogLikelihood) + 1e-6) : gsg;
    if (!(hessTol > value)) return false;
  }

  // A non-canonical link converged under Fisher scoring goes on with
  // Newton-Raphson, so that the estimates end at the observed information.
  // (A Fisher step taken because the observed information was not positive
  // definite is not Fisher scoring by schedule: the observed information was
  // formed at this point already.)
  if (fSettings.GetOptimMethod() == QVR::OptimizationMethod::Hybrid && !fbCanonical && fbExpectedHessian &&
      !fbFisherFallback) {
    fHybridCount = fSettings.GetFisherIters() + 1;
    return false;
  }
  // Likewise a scoring step taken because the Newton-Raphson step found no
  // increase: the next iteration forms the observed information again.
  if (fbScoringFallback && !fbCanonical) return false;
  if (hessTol == 0.0 && gsg > kHessianNotMet) {
    AddWarning(Warning(ErrorCode::HessianConvergenceNotMet));
    fStopping = Stop::HessianConvergenceNotMet;
  }
  return true;
}

void QVROptimizerForQVRM::SearchAlongStep(QVRStatus& status, bool& accepted, bool& scaleZero) {
  using QVR::QVRTrialOutcome;
  scaleZero = false;
  const QVR::QVRLineSearchEnd end = QVR::HalveSteps(fMaxStepHalving, fNStepHalvings, [&](double step) {
    TakeStep(step);
    if (CheckPerfectFit()) {
      scaleZero = true;
      return QVRTrialOutcome::End;
    }
    if (Evaluate(status, fNStepHalvings > 0).IsError()) return QVRTrialOutcome::End;
    if (fbKMLE && !(fK > 0.0)) {
      scaleZero = true;
      return QVRTrialOutcome::End;
    }
    return QVR::IsNoWorse(fLogLikelihoodPrev, fLogLikelihood) ? QVRTrialOutcome::Accept : QVRTrialOutcome::Worse;
  });
  accepted = end == QVR::QVRLineSearchEnd::Accepted;
}

QVRStatus& QVROptimizerForQVRM::ScoringStepFromPrevious(QVRStatus& status) {
  // Back to the point the failed step started from, where the expected
  // information is formed and inverted for the scoring step. The step that
  // is then searched is a Fisher step: its evaluations form the expected
  // information too, and convergence is not accepted on it (the next
  // iteration returns to the schedule's information).
  fvBeta = fvBetaPrev;
  fPhi = fPhiPrev;
  fK = fKPrev;
  fbExpectedHessian = true;
  fbScoringFallback = true;
  if (Evaluate(status, false).IsError()) return status;
  if (!InvertCurrent()) return status = Error(ErrorCode::InternalError);
  return status;
}

QVRStatus& QVROptimizerForQVRM::IterationLoop(QVRStatus& status) {
  status = QVRStatus();
  const int32_t historyFreq = std::max<int32_t>(1, fSettings.GetHistoryFreq());
  int32_t countdown = historyFreq;
  bool stopped = false;
  bool converged = false;

  while (true) {
    if (fpStopProcessor != nullptr && fpStopProcessor->IsStopped()) {
      stopped = true;
      break;
    }
    ++fNIterations;
    ++fHybridCount;
    fbReported = false;
    fvBetaPrev = fvBeta;
    fvGradientPrev = fvGradient;
    fHessianPrev = fHessian;
    fInversePrev = fInverse;
    fvDeltaPrev = fvDelta;
    fPhiPrev = fPhi;
    fKPrev = fK;
    fNBadRecordsPrev = fNBadRecords;
    fbExpectedHessian = UseExpectedHessian(fHybridCount);
    fbScoringFallback = false;

    // Full step, then halved steps while the log-likelihood decreases. The
    // full step is evaluated with its gradient and information (it is
    // nearly always accepted); shortened steps with the log-likelihood only.
    bool accepted = false;
    bool scaleZero = false;
    SearchAlongStep(status, accepted, scaleZero);
    if (!accepted && !status.IsError() && !scaleZero && !fbExpectedHessian && !fbFisherFallback && !fbCanonical) {
      // The step of the observed information found no increase. Far from
      // the maximum, where the observed information is a poor model of the
      // log-likelihood (a long tail, a non-canonical link), the Fisher
      // scoring step from the same point, whose information is positive
      // definite, still climbs; the fit ends only when neither does. (For a
      // canonical link both informations, and so both steps, are the same.)
      if (ScoringStepFromPrevious(status).IsError()) break;
      SearchAlongStep(status, accepted, scaleZero);
      if (accepted) ++fNScoringFallbacks;
    }
    if (status.IsError() || scaleZero) break;
    if (!accepted) {
      AddWarning(Warning(ErrorCode::StepHalvingProblem));
      fStopping = Stop::MaxStepHalving;
      fvBeta = fvBetaPrev;
      fvGradient = fvGradientPrev;
      fHessian = fHessianPrev;
      fInverse = fInversePrev;
      fvDelta = fvDeltaPrev;
      fLogLikelihood = fLogLikelihoodPrev;
      fPhi = fPhiPrev;
      fK = fKPrev;
      fNBadRecords = fNBadRecordsPrev;
      if (fbKMLE) fpLLGradHessian->SetK(fK);
      fpLLGradHessian->SetScale(fPhi);
      break;
    }
    // A shortened step was accepted on its log-likelihood: its gradient and
    // information still have to be formed.
    if (fNStepHalvings > 0 && Evaluate(status, false).IsError()) break;
    if (InvertForStep(status).IsError()) break;

    int32_t code = 0;
    QVRStatus separation;
    fpLLGradHessian->CheckSeparation(separation, fvBeta, fNIterations, false, code);
    if (separation.IsWarning()) {
      AddWarning(separation);
      fSeparationCode = code;
      fStopping = static_cast<Stop>(code);
      break;
    }
    if (CheckConvergence()) {
      converged = true;
      if (fbFisherFallback) {
        // Converged where the observed information is not positive
        // definite: the fit reports that information, and its singularity.
        fHessian = fObservedHessian;
        fInverse = fObservedInverse;
        fCurrentRedunInfo = fObservedRedunInfo;
        fbExpectedHessian = false;
        fbFisherFallback = false;
        fbUnexpectedSingularity = true;
      }
      if (fStopping != Stop::HessianConvergenceNotMet) fStopping = Stop::Converged;
      if (fNIterations < fCheckSepIter) {
        fpLLGradHessian->CheckSeparation(separation, fvBeta, fNIterations, true, code);
        if (separation.IsWarning()) {
          AddWarning(separation);
          fSeparationCode = code;
          fStopping = static_cast<Stop>(code);
        }
      }
      break;
    }
    if (fNIterations >= fMaxIter) {
      AddWarning(Warning(ErrorCode::LoopIterLargeMaxIter));
      fStopping = Stop::MaxIterations;
      break;
    }
    if (fbUnexpectedSingularity) {
      fStopping = Stop::SingularHessian;
      break;
    }
    if (--countdown < 1) {
      ReportIteration(fNIterations);
      countdown = historyFreq;
    }
    fLogLikelihoodPrev = fLogLikelihood;
  }

  if (stopped) {
    status = QVRStatus::Cancelled();
    return status;
  }
  if (!fbReported) ReportIteration(fNIterations);
  fLogLikelihoodPrev = fLogLikelihood;
  fvBetaPrev = fvBeta;
  fPhiPrev = fPhi;
  fKPrev = fK;
  if (status.IsError() || fbPerfectFit) return status;

  // The information including the row of log φ or log k must be of full
  // rank for the ancillary parameter to have a variance.
  if (HasExtraParameter() && !fbUnexpectedSingularity && !fCurrentRedunInfo.IsIn(fNParams)) {
    fbUnexpectedSingularity = true;
    fStopping = Stop::SingularScaleHessian;
  }
  if (fbUnexpectedSingularity)
    AddWarning(Warning(converged ? ErrorCode::HessianNotPositiveDefinite : ErrorCode::SingularHessian));
  return status;
}
