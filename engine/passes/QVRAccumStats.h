// Per-record accumulation of the ordinal multinomial (cumulative link) model.
//
// Model. Record with response category r (0 … c − 1 among the categories
// with data), weight a = f·ω/φ, thresholds θ_0 … θ_{T−1} (T = c − 1) and
// location s = x′β + o (o the offset; it moves the location like any
// covariate with coefficient 1). With η_j = θ_j − s, γ_j = F(η_j) and π_r =
// γ_r − γ_{r−1} (γ_{−1} = 0, γ_{T} = 1) the record adds ℓ = a·log π_r.
//
// Derivatives. Write ψ = (θ, β) and d_j = ∂η_j/∂ψ = e_j − (0, x) (e_j the
// unit vector of θ_j); then ∂γ_j/∂ψ = F′_j d_j and ∂²γ_j/∂ψ∂ψ′ = F″_j d_j d_j′,
// with F′_j = F′(η_j), F″_j = F″(η_j) and F′ = F″ = 0 at the two constant
// ends γ_{−1}, γ_T. For u = ∂π_r/∂ψ = F′_r d_r − F′_{r−1} d_{r−1}:
//   ∂ℓ/∂ψ        = (a/π_r)·u,
//   −∂²ℓ/∂ψ∂ψ′   = a·[u u′/π_r² − (F″_r d_r d_r′ − F″_{r−1} d_{r−1} d_{r−1}′)/π_r].
// Both are of the form D v and D M D′, D = [d_0 … d_{T−1}]:
//   gradient:  v_r = a F′_r/π_r, v_{r−1} = −a F′_{r−1}/π_r;
//   observed information: M_rr = a(F′_r²/π_r² − F″_r/π_r),
//     M_{r−1,r−1} = a(F′_{r−1}²/π_r² + F″_{r−1}/π_r), M_{r,r−1} = −a F′_r F′_{r−1}/π_r²;
//   expected information, E[−∂²ℓ] = a Σ_k u_k u_k′/π_k over all categories k
//   (the second-derivative terms sum to ∂²(Σπ_k) = 0): tridiagonal with
//     M_jj = a F′_j²(1/π_j + 1/π_{j+1}), M_{j+1,j} = −a F′_j F′_{j+1}/π_{j+1}.
// Since D = [I; −x 1′] in (θ, β) coordinates:
//   g_θ = v, g_β = −(1′v)·x;
//   H_θθ = M, H_βθ_j = −(M1)_j·x, H_ββ = (1′M1)·x x′.
// The cumulative logit is not canonical for the multinomial in this
// parametrisation: its observed and expected informations differ, so the
// observed one is always the true second derivative.
//
// QVRAccumStatsPost adds the deviance and Pearson terms of one subpopulation;
// QVRAccumStatsPostSec the full log-likelihood of one record.
#pragma once

#include "host/math/MCComponentDisplay.h"

#include <cfloat>
#include <cstdint>
#include <vector>

#include "engine/design/QVRDesignMatrixRow.h"
#include "engine/families/QVRMultinomialProb.h"

class IQVRLinkFunc;
class IQVRLogLikeFunc;
class QVRCompactSet;
class QVRLikelihoodSums;
struct QVRCompactRow;
class IQVRDevianceFunc;
class IQVRPearsonFunc;

// The three separation statistics of a pass: smallest and largest fitted
// probability of the observed outcome and smallest boundary value
// (min(μ, 1 − μ) for the binomial, smallest category probability for the
// multinomial).
struct QVRSeparationStats {
  double fMinObsProb = DBL_MAX;
  double fMaxObsProb = -DBL_MAX;
  double fMinBoundary = DBL_MAX;
  void Update(double observed, double boundary) {
    if (observed < fMinObsProb) fMinObsProb = observed;
    if (observed > fMaxObsProb) fMaxObsProb = observed;
    if (boundary < fMinBoundary) fMinBoundary = boundary;
  }
};

// F′ (second: F″) of a cumulative link at the cumulative probability γ,
// missing when the link cannot give it.
double CumulativeDerivative(const IQVRLinkFunc& link, double gamma, bool second);

class QVRAccumStatsBase {
 public:
  // nCategories c, offsetOfIndex = T = c − 1 (first effect parameter),
  // paramSize p = T + number of effect positions.
  QVRAccumStatsBase(const IQVRLinkFunc* link, int32_t nCategories, int32_t paramSize);
  virtual ~QVRAccumStatsBase() = default;

  int32_t GetNCategories() const { return fNCategories; }   // "fNCategories"
  int32_t GetOffsetOfIndex() const { return fOffsetOfIndex; }  // "fOffsetOfIndex"
  int32_t GetParamSize() const { return fParamSize; }        // "fParamSize"
  const QVRMultinomialProb& GetProbabilities() const { return fProb; }
  virtual void Display(const MCComponentDisplay::DisplayContext& display) const;
  // s = x′β over the effect positions plus the offset, then the category
  // probabilities of the row; returns the smallest of them.
  double ComputeProbabilities(const QVRDesignMatrixRow& row, const double* beta);
  // The same for a location s already formed (thresholds: the first c − 1
  // parameters).
  double ComputeProbabilities(double s, const double* thresholds) { return fProb.Compute(thresholds, s); }

 protected:
  const IQVRLinkFunc* fpLink;
  int32_t fNCategories;
  int32_t fOffsetOfIndex;
  int32_t fParamSize;
  QVRMultinomialProb fProb;
};

class QVRAccumStats : public QVRAccumStatsBase {
 public:
  QVRAccumStats(const IQVRLinkFunc* link, IQVRLogLikeFunc* logLike, int32_t nCategories, int32_t paramSize);

  // Before a pass: the compact position of every threshold among the
  // accumulated positions.
  void BeginPass(const QVRCompactSet& accumulated);
  // The log-likelihood object the kernel goes to (one per chunk of a pass).
  void SetLogLike(IQVRLogLikeFunc* logLike) { fpLogLikeFunc = logLike; }
  // One record: its response part, its location s = o + x′β over the effect
  // parameters, its effect values x at compact indices, and the thresholds
  // (the first c − 1 parameters). Adds the log-likelihood and, unless llOnly,
  // the gradient and the expected or observed information; updates the
  // separation statistics. False for a bad record.
  bool Add(const QVRRowResponse& row, double location, const QVRCompactRow& x, const double* thresholds, double phi,
           bool expected, bool llOnly, QVRLikelihoodSums& sums);

  void Display(const MCComponentDisplay::DisplayContext& display) const override;

 private:
  IQVRLogLikeFunc* fpLogLikeFunc;   // "fpLogLikeFunc"
  std::vector<int32_t> fvThresholdCompact;
  std::vector<double> fvD1;   // F′_j
  std::vector<double> fvD2;   // F″_j
  std::vector<double> fvV;    // gradient coefficients v_j
  std::vector<double> fvDiag;  // M_jj
  std::vector<double> fvSub;   // M_{j+1,j}
};

// Deviance and Pearson chi-square of one subpopulation: observed weights per
// category o, total n, fitted probabilities of its row.
class QVRAccumStatsPost : public QVRAccumStatsBase {
 public:
  QVRAccumStatsPost(const IQVRLinkFunc* link, IQVRDevianceFunc* deviance, IQVRPearsonFunc* pearson,
                    int32_t nCategories, int32_t paramSize);
  // False when either sum could not take the subpopulation.
  bool Add(const QVRDesignMatrixRow& row, const double* beta, const double* observed, double total);

  void Display(const MCComponentDisplay::DisplayContext& display) const override;

 private:
  IQVRDevianceFunc* fpDevianceFunc;
  IQVRPearsonFunc* fpPearsonFunc;  // "fpPearsonFunc"
  std::vector<double> fvObserved;
};

// The log-likelihood of one record at the final estimates.
class QVRAccumStatsPostSec : public QVRAccumStatsBase {
 public:
  QVRAccumStatsPostSec(const IQVRLinkFunc* link, IQVRLogLikeFunc* logLike, int32_t nCategories, int32_t paramSize);
  bool Add(const QVRDesignMatrixRow& row, const double* beta);

  void Display(const MCComponentDisplay::DisplayContext& display) const override;

 private:
  IQVRLogLikeFunc* fpLogLikeFunc;  // "fpLogLikeFunc"
};
