// Fisher scoring on the generalized estimating equations.
//
// SetInitialParameters takes the starting values (original scale: the p
// parameters, then φ when the scale is estimated or fixed, then k for the
// negative binomial), maps them to the design's coordinates and fixes the
// redundant parameters from one independence pass there (the generalized
// inverse of Σ f D'A⁻¹D, as an ordinary fit finds them from its
// information); an aliased parameter's start becomes 0.
//
// Fit, with p the number of non-redundant parameters and N the sum of the
// frequency weights of the complete records:
//   R from the start, one pass, the step Δ = H⁻U; the iteration-0 report;
//   each iteration: β ← β + Δ; the estimated scale (normal, gamma, inverse
//   Gaussian with the MLE scale method) becomes the Pearson statistic of the
//   last pass over N − p (fbAdjustWorkCorr) or N; R is re-estimated every
//   fCorrUpdateIter iterations (never with 0); one pass at β; the next step;
//   the convergence test:
//     the largest change |β_new − β| (or relative to |β| + 1e-6) of the
//     parameters on the original scale below fGEEParamConvTol (0: holds);
//     with fGEEHessConvTol 0, g′Σg above 1e-4 adds HessianConvergenceNotMet
//     and stopping code 11 but converges; otherwise g′Σg must be below it.
//   The loop ends at convergence (code 1, or 11), at fGEEMaxIter iterations
//   (LoopIterLargeMaxIter, code 7), at a new aliasing of the information
//   (code 4; SingularHessian, or HessianNotPositiveDefinite after
//   convergence) or at the host's stop request. fGEEMaxIter = 0 keeps the
//   starting values (no iteration).
// ComputeMiddle, after the fit: the robust middle matrix M and QBetaI at the
// final β, R and φ.
//
// Sign convention as in every optimizer of the component: the Hessian held
// is the information (positive definite at a regular solution) and its
// generalized inverse is the model-based covariance.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/optimizer/QVROptimizer.h"
#include "gee/correlation/GEEWorkCorrelation.h"
#include "gee/estimation/GEEStatFactory.h"
#include "host/math/MCSymMatrix.h"

class GEEDesignMatrix;

class GEEOptimizer final : public QVROptimizer {
 public:
  explicit GEEOptimizer(GEEDesignMatrix& design);
  ~GEEOptimizer() override;

  // InitialValueFailed when the values do not fit the model or the
  // independence pass at them fails.
  QVR::QVRStatus& SetInitialParameters(QVR::QVRStatus& status, const std::vector<double>& initial);
  QVR::QVRStatus& Fit(QVR::QVRStatus& status) override;
  // The negative binomial k of the passes (before SetInitialParameters).
  void SetDistParam(double k) { fK = fKPrev = k; }
  QVR::QVRStatus& ComputeMiddle(QVR::QVRStatus& status);

  // ---- Results
  const MCSymMatrix& GetWorkCorrelation() const { return fR; }
  const MCSymMatrix& GetMiddle() const { return fM; }
  double GetQBetaI() const { return fQBetaI; }
  double GetPearson() const { return fPearson; }
  double GetN() const { return fN; }
  // p of the final redundancy set.
  int32_t GetNNonRedundantParams() const;
  bool IsRChanged() const { return fbRChanged; }
  bool IsFirstPassFailed() const { return fbFirstPassFailed; }
  bool IsConverged() const { return fbConverged; }
  bool IsScaleEstimatedByPearson() const { return fbScaleEstimation; }
  GEEDesignMatrix& GetGEEDesignMatrix() const { return fGEEDesign; }
  GEEWorkCorrelation& GetWorkCorrelationObject() { return *fpWorkCorr; }
  const GEEWorkCorrelation& GetWorkCorrelationObject() const { return *fpWorkCorr; }
  GEEStatFactory& GetStatFactory() { return *fpStatFactory; }
  // One pass at the given design-coordinate β with R re-estimated there (p
  // non-redundant parameters): the gradient and information of constrained
  // fits and of the score tests; `middle` adds M.
  QVR::QVRStatus& Evaluate(QVR::QVRStatus& status, std::span<const double> beta, double phi, bool middle);
  // The information Σ f D′V⁻¹D at the final β, R and φ over every
  // parameter, the aliased ones included (design coordinates): the
  // cross-product matrix whose linear relations define the hypotheses of
  // the effect tests.
  QVR::QVRStatus& FullInformation(QVR::QVRStatus& status, MCSymMatrix& information);
  // One independence pass at the final estimates (R = I): its information.
  QVR::QVRStatus& IndependenceInformation(QVR::QVRStatus& status, MCSymMatrix& information);
  void Display(const MCComponentDisplay::DisplayContext& display) const;

 private:
  // The information's generalized inverse and the step; new aliasing sets
  // the singular flag. False when the inversion failed.
  bool InvertCurrent();
  bool CheckConvergence();
  void ReportIteration(int32_t iteration);

  GEEDesignMatrix& fGEEDesign;                       // not owned
  std::unique_ptr<GEEWorkCorrelation> fpWorkCorr;    // "The workCorrelation matrix" object
  std::unique_ptr<GEEStatFactory> fpStatFactory;
  MCSymMatrix fR;                                    // "The workCorrelation matrix"
  MCSymMatrix fM;
  double fQBetaI;
  int32_t fGEEMaxIter;
  int32_t fCorrUpdateIter;
  double fP = 0.0;                                   // non-redundant parameters
  bool fbAdjustWorkCorr;
  bool fbConverged = false;                          // "Model convergence indicator"
  bool fbRChanged = false;                           // "R transformed indicator"
  bool fbScaleEstimation;
  bool fbFirstPassFailed = false;
  double fPearson = 0.0;
  double fN;
  bool fbInitialSet = false;
  std::vector<double> fvOriginalPrev;
  std::vector<double> fvOriginalNew;
};
