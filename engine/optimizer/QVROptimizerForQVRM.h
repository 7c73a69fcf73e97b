// Maximum-likelihood estimation of a generalized linear model: β, and the
// scale φ or the negative binomial k when the settings estimate them.
//
// Fit:
//  - normal distribution with identity link: the weighted least-squares
//    solution in one pass (stopping code 10), φ by maximum likelihood at it;
//  - otherwise initial values (the user's, or one weighted least-squares step
//    from the response; thresholds of the ordinal multinomial from the
//    cumulative response proportions), then Newton iterations on (β, log φ or
//    log k) with the expected information (Fisher scoring), the observed one
//    (Newton-Raphson), or the expected one for the first fFisherIters
//    iterations and the observed one afterwards (hybrid), with step-halving
//    while the log-likelihood decreases.
// Convergence: the log-likelihood change, then the largest parameter change,
// then g′Σg (each absolute or relative, each skipped with tolerance 0).
// Along the way: the separation test of binary and ordinal responses, the
// loss of rank of the information (unexpected singularity), the perfect fit
// (φ estimated as 0), and progress reports every fHistoryFreq iterations.
//
// PostEstimation, after a good fit: deviance and Pearson chi-square, the
// log-likelihood constant, and for the deviance or Pearson scale the scale
// from them and the rescaled gradient, information and covariance.
//
// Test mode (the constrained and nested fits of likelihood-ratio tests): only
// the log-likelihood criterion counts, with the tests' tolerance, and the
// progress rows are test rows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "engine/design/QVRDesignMatrixRow.h"
#include "engine/passes/QVRLLGradHessian.h"
#include "engine/optimizer/QVROptimizer.h"
#include "host/math/MCMV.h"

// The Lagrange multiplier test of the ancillary parameter, as the inference
// computes it after the fit (all missing until set).
struct QVRLagrangeMultiplierResults {
  double fStatistic = MCMV::gMissingValue;
  double fDegreesOfFreedom = MCMV::gMissingValue;
  double fPValue = MCMV::gMissingValue;
  double fPValueUpper = MCMV::gMissingValue;
  double fPValueLower = MCMV::gMissingValue;
  double fPValueTwoSided = MCMV::gMissingValue;
};

class QVROptimizerForQVRM : public QVROptimizer {
 public:
  explicit QVROptimizerForQVRM(QVRDesignMatrix& designMatrix, bool testMode = false);
  ~QVROptimizerForQVRM() override;

  QVR::QVRStatus& Fit(QVR::QVRStatus& status) override;
  // Deviance, Pearson, the log-likelihood constant and, for the deviance or
  // Pearson scale, φ (the given one when useGivenScale and scale > 0) with
  // the rescaled gradient, information and covariance. Warnings go to the
  // warning list; an error only when the host asked to stop.
  QVR::QVRStatus& PostEstimation(QVR::QVRStatus& status, bool useGivenScale, double scale);

  // One pass over the valid records at the final estimates: visit(row, η, μ)
  // for each (μ missing for the ordinal multinomial, whose mean is a vector).
  // The Lagrange multiplier test accumulates through it.
  using RecordVisitor = std::function<void(const QVRDesignMatrixRow& row, double eta, double mu)>;
  QVR::QVRStatus& VisitFittedRecords(QVR::QVRStatus& status, const RecordVisitor& visit);
  void SetLagrangeMultiplierResults(const QVRLagrangeMultiplierResults& results) { fLMTest = results; }
  const QVRLagrangeMultiplierResults& GetLagrangeMultiplierResults() const { return fLMTest; }

  // The augmented cross-products [X z]′W[X z] of a weighted least-squares
  // step at the final estimates (the closed-form one for the normal identity
  // model): the start of constrained fits.
  QVR::QVRStatus& ComputeExtendedSSCP(QVR::QVRStatus& status, MCSymMatrix& sscp);
  // The information at the final estimates over every regression parameter,
  // the aliased ones included (one extra pass): their rows and columns carry
  // the design's linear relations, which the fit's own information leaves
  // out (it accumulates the non-redundant parameters only). On the original
  // scale of the parameters.
  QVR::QVRStatus& ComputeFullInformation(QVR::QVRStatus& status, MCSymMatrix& information);

  // ---- Results -------------------------------------------------------------
  // Kernel log-likelihood at the estimates (missing after a perfect fit).
  double GetLogLikelihood() const { return fLogLikelihood; }
  // Kernel + constant, after PostEstimation (missing until then).
  double GetFullLogLikelihood() const { return fFullLogLikelihood; }
  // The log-likelihood in the form the settings ask for (full or kernel).
  double GetReportedLogLikelihood() const;
  // The constant that makes the kernel the full log-likelihood.
  double GetLogLikelihoodConstant() const { return fLLConstant; }
  // Kernel and full log-likelihood at the scale of PostEstimation; for the
  // maximum-likelihood and fixed scales the same as the fit's.
  double GetLogLikelihoodScaleFixed() const { return fLogLikelihoodScaleFixed; }
  double GetFullLogLikelihoodScaleFixed() const { return fFullLogLikelihoodScaleFixed; }
  double GetDeviance() const { return fDeviance; }
  double GetPearson() const { return fPearson; }
  int32_t GetNBadRecords() const { return fNBadRecords; }
  // True when the last information was the expected one.
  bool IsExpectedHessian() const { return fbExpectedHessian; }
  // Iterations whose step was a Fisher scoring step because the observed
  // information was not positive definite there.
  int32_t GetNFisherFallbacks() const { return fNFisherFallbacks; }
  // Iterations whose Newton-Raphson step failed and whose scoring step was taken.
  int32_t GetNScoringFallbacks() const { return fNScoringFallbacks; }
  bool IsTestMode() const { return fbTestMode; }
  int32_t GetMaxIter() const { return fMaxIter; }
  void SetMaxIter(int32_t maxIter) { fMaxIter = maxIter; }
  // Developer display of the members with their labels.
  void Display(std::ostream& out) const;
  QVRLLGradHessian& GetLLGradHessian() { return *fpLLGradHessian; }
  const QVRLLGradHessian& GetLLGradHessian() const { return *fpLLGradHessian; }

 private:
  QVR::QVRStatus& ClosedFormSolution(QVR::QVRStatus& status);
  QVR::QVRStatus& ComputeInitialValues(QVR::QVRStatus& status);
  QVR::QVRStatus& InitialBeta(QVR::QVRStatus& status);
  QVR::QVRStatus& IterationLoop(QVR::QVRStatus& status);
  // One likelihood pass at the current β, φ and k (log-likelihood only, or
  // with gradient and information); copies the results.
  QVR::QVRStatus& Evaluate(QVR::QVRStatus& status, bool logLikelihoodOnly);
  // Generalized inverse of the current information, the next step, and the
  // unexpected-singularity test. False when the inversion failed.
  bool InvertCurrent();
  // InvertCurrent for the step of an iteration. When the observed
  // information is not positive definite although the expected one at the
  // same point is of full rank, the step is a Fisher scoring step: the pass
  // is repeated with the expected information (the observed one is kept in
  // fObserved* for the end of the fit). A loss of rank of the expected
  // information is real aliasing and stays an unexpected singularity.
  // Fails (InternalError) when an inversion fails, or with the pass's error.
  QVR::QVRStatus& InvertForStep(QVR::QVRStatus& status);
  // β, φ, k at fraction `step` of Δ from the previous iteration.
  void TakeStep(double step);
  // After the first inversion: the initial weighted least-squares step again
  // without the parameters that the information shows to be aliased. False
  // when there are none (or the information lost others too).
  bool RestrictInitialStep();
  // After the initial least-squares step of a model with an intercept: when
  // its linear predictor takes records out of the range of the link or the
  // distribution, the start is moved towards the intercept-only one until
  // no more records are out of range than there.
  QVR::QVRStatus& MoveStartIntoRange(QVR::QVRStatus& status);
  // Convergence after an accepted step; may set stopping code 11.
  bool CheckConvergence();
  // Zeroes φ when it is negligible against the response's spread; on a zero
  // scale marks the perfect fit (true).
  bool CheckPerfectFit();
  // The redundancy sets of the first inversion (β positions from `betaSet`,
  // the ancillary parameter non-redundant); the estimates of the aliased
  // parameters become 0.
  void FixInitialRedundancy(const MCBitSet& betaSet);
  // Evaluates the expected information at the current β, keeps it as the
  // initial Hessian and fixes the redundancy from its generalized inverse.
  QVR::QVRStatus& RedundancyFromHessianAtStart(QVR::QVRStatus& status);
  // Whether the information of iteration `hybridCount` is the expected one.
  bool UseExpectedHessian(int32_t hybridCount) const;
  void ReportIteration(int32_t iteration);
  // The log-likelihood constant at the current φ and k for a report (missing
  // when it cannot be formed); kept until φ or k changes.
  double ReportConstant();
  double ReferenceSpread() const;
  // The scale below which a fit with q free parameters is a perfect fit.
  double ScaleFloor(int32_t q) const;
  // From the previous point along the step Δ: the full step, then halved
  // steps while the log-likelihood decreases (at most fMaxStepHalving).
  // `accepted` when one did not decrease it; `scaleZero` when the scale or k
  // reached 0 (a perfect fit) on the way.
  void SearchAlongStep(QVR::QVRStatus& status, bool& accepted, bool& scaleZero);
  // Back at the previous point: the expected information there and the
  // Fisher scoring step Δ from it.
  QVR::QVRStatus& ScoringStepFromPrevious(QVR::QVRStatus& status);

  std::unique_ptr<QVRLLGradHessian> fpLLGradHessian;
  int32_t fMaxIter;
  double fLogLikelihood = 0.0;
  double fLogLikelihoodPrev = 0.0;
  // The log-likelihood of the last report, full or kernel as the settings
  // ask, and the constant it was made with (at fReportConstantPhi and K).
  double fReportedLogLikelihood = MCMV::gMissingValue;
  double fReportConstant = MCMV::gMissingValue;
  double fReportConstantPhi = MCMV::gMissingValue;
  double fReportConstantK = MCMV::gMissingValue;
  bool fbReportConstantSet = false;
  double fFullLogLikelihood = MCMV::gMissingValue;
  double fLLConstant = MCMV::gMissingValue;
  double fLogLikelihoodScaleFixed = MCMV::gMissingValue;
  double fFullLogLikelihoodScaleFixed = MCMV::gMissingValue;
  int32_t fCheckSepIter;
  int32_t fMaxStepHalving;
  double fDeviance = MCMV::gMissingValue;
  double fPearson = MCMV::gMissingValue;
  int32_t fHybridCount = 0;
  bool fbExpectedHessian = true;
  // The current step is a Fisher step taken because the observed information
  // was not positive definite; the observed information, its inverse and
  // redundancy set at the same point are kept here.
  bool fbFisherFallback = false;
  int32_t fNFisherFallbacks = 0;
  // The current step is a Fisher scoring step taken because the step of the
  // observed information found no increase of the log-likelihood.
  bool fbScoringFallback = false;
  int32_t fNScoringFallbacks = 0;
  MCSymMatrix fObservedHessian;
  MCSymMatrix fObservedInverse;
  MCBitSet fObservedRedunInfo;
  QVRLagrangeMultiplierResults fLMTest;
  int32_t fNBadRecords = 0;
  // The full evaluation MoveStartIntoRange made at the start (β, φ and k as
  // recorded here), which the first iteration takes instead of its own pass.
  struct StartEvaluation {
    bool fbValid = false;
    QVR::QVRStatus fStatus;
    std::vector<double> fvBeta;
    double fPhi = 0.0;
    double fK = 0.0;
  } fStartEvaluation;
  bool fbTestMode;
  bool fbCanonical;
  bool fbClosedForm = false;
  MCSymMatrix fClosedFormSSCP;
  // State of the previous iteration, restored when step-halving fails.
  std::vector<double> fvGradientPrev;
  MCSymMatrix fHessianPrev;
  MCSymMatrix fInversePrev;
  std::vector<double> fvDeltaPrev;
  int32_t fNBadRecordsPrev = 0;
};
