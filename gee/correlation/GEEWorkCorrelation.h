// The working correlation matrix R of the GEE iterations, estimated by the
// method of moments from the standardized residuals r_ij = sqrt(w/V)(y − mu)
// of the subjects (GEESubjectUnits) at given parameters.
//
// Sums over subjects (f the subject's weight, missing positions skipped):
//   N = Σ f n_i (n_i occupied positions), SSR = Σ f Σ r²;
//   exchangeable  S = Σ f Σ_{k<j} r_j r_k,  K = Σ f pairs_i;
//   AR(1)         S, K over adjacent positions only (a gap breaks the pair);
//   m-dependent   S_l, K_l for each lag l = 1 … m, m = min(floor(fMDependent), t − 1);
//   unstructured  S_jk, K_jk for each pair of positions.
// Adjustment (fbAdjustWorkCorr), with p the number of non-redundant
// parameters: when N > p and K > p (every K_l, every K_jk for the
// multi-count structures) φ = SSR/(N − p) and K* = K − p; otherwise
// φ = SSR/N and K* = K (one count with N ≤ 0: DivideByZero, φ and K*
// missing). The correlation α = S/K*/φ (0 when K* or φ is 0) is clamped to
// (−1 + 1e-4, 1 − 1e-4); R_jk = α (exchangeable), α^|j−k| (AR(1)), α_|j−k|
// up to lag m and 0 beyond (m-dependent), α_jk (unstructured). A fixed
// matrix needs t(t − 1)/2 values in [0, 1] (CorrFixedNumberMismatch,
// CorrFixedNumberOutRange) filling the lower triangle row by row.
//
// A correlation whose count is 0 (no subject has measurements at the two
// positions, or at the lag, that estimate it) cannot be estimated: it is
// taken as 0 in R, and the pair of positions is marked (GetUnestimated).
// When the structure estimates correlations but none could be (every
// subject has one measurement, or only pairs that the structure does not
// use), IsNoneEstimated is true and R is the identity: the fit is the one
// under independence.
//
// Rescaling: when the largest |r| would let the products over- or
// underflow, every residual is multiplied by a power of 16 that brings it
// near 1; powers of 16 are exact in binary floating point and cancel in
// every ratio, so the estimate is the same.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "engine/settings/QVREnums.h"
#include "engine/settings/QVRStatus.h"
#include "gee/subjects/GEESubjectReader.h"
#include "gee/subjects/GEESubjectUnits.h"
#include "host/math/MCSymMatrix.h"

class GEEDesignMatrix;
namespace QVR {
class QVRSettings;
}
namespace MCComponentDisplay {
class DisplayContext;
}

class GEEWorkCorrelation {
 public:
  GEEWorkCorrelation(const QVR::QVRSettings& settings, GEEDesignMatrix& design);
  virtual ~GEEWorkCorrelation();

  // The entry point: stores p and estimates R of the settings' type at β
  // (design coordinates); the fixed type takes fvWorkCorrMatrix.
  QVR::QVRStatus& ComputeWorkCorr(QVR::QVRStatus& status, std::span<const double> beta, double p, MCSymMatrix& r);
  // A new negative binomial k for the residuals' variance and link.
  void SetDistParam(double k);

  virtual QVR::QVRStatus& Independent(QVR::QVRStatus& status, MCSymMatrix& r);
  virtual QVR::QVRStatus& Exchangeable(QVR::QVRStatus& status, std::span<const double> beta, MCSymMatrix& r);
  virtual QVR::QVRStatus& AR1(QVR::QVRStatus& status, std::span<const double> beta, MCSymMatrix& r);
  virtual QVR::QVRStatus& MDependent(QVR::QVRStatus& status, std::span<const double> beta, MCSymMatrix& r);
  virtual QVR::QVRStatus& Unstructured(QVR::QVRStatus& status, std::span<const double> beta, MCSymMatrix& r);
  virtual QVR::QVRStatus& Fixed(QVR::QVRStatus& status, const std::vector<double>& values, MCSymMatrix& r);

  // The adjustment of a vector of counts (m-dependent), of the counts below
  // the diagonal of a matrix (unstructured) and of one count (exchangeable,
  // AR(1)): φ and the adjusted counts K*.
  QVR::QVRStatus& AdjustVector(QVR::QVRStatus& status, const std::vector<double>& counts, double& phi,
                               std::vector<double>& adjusted) const;
  QVR::QVRStatus& AdjustMatrix(QVR::QVRStatus& status, const MCSymMatrix& counts, double& phi,
                               MCSymMatrix& adjusted) const;
  QVR::QVRStatus& AdjustOne(QVR::QVRStatus& status, double count, double& phi, double& adjusted) const;

  // t, the number of positions.
  int32_t GetNPositions() const { return fNPositions; }
  // Of the last estimate: order t, 1 at (j, k), j > k, when the correlation
  // of positions j and k could not be estimated (see the file comment).
  const MCSymMatrix& GetUnestimated() const { return fUnestimated; }
  // The structure estimates correlations and none of them could be.
  bool IsNoneEstimated() const { return fbNoneEstimated; }
  void Display(const MCComponentDisplay::DisplayContext& display) const;

 protected:
  // Sums of one pass at β: N, SSR and, by pair of positions (j > k), the
  // residual cross-products and pair weights (only the lags up to
  // `maxLag`, or all pairs for maxLag < 0; the exchangeable structure
  // needs only their totals, kept in fTotalS / fTotalK).
  QVR::QVRStatus& GatherSums(QVR::QVRStatus& status, std::span<const double> beta, int32_t maxLag, bool totalsOnly);
  // Marks the correlation of positions j > k as not estimated (its count is 0).
  void MarkUnestimated(int32_t j, int32_t k) { fUnestimated.SetElem(j, k, 1.0); }
  // α = S/K*/φ with the two guards and the clamp.
  static double Correlation(double s, double k, double phi);
  // Reads every subject's units at β; `visit(units, subjectWeight)`.
  QVR::QVRStatus& ForEachSubject(QVR::QVRStatus& status, std::span<const double> beta,
                                 const std::function<void(const GEESubjectUnits&, double)>& visit);

  const QVR::QVRSettings& fSettings;
  GEEDesignMatrix& fDesign;                // "Design matrix instance"
  QVR::WorkCorrType fType;                 // "Correlation type"
  double fP = 0.0;                         // "Number of non-redundant columns in the design matrix."
  bool fbAdjust;                           // "Indicator of whether adjust correlation or not."
  std::vector<double> fvFixedValues;       // "Parameter value for fixed structure."
  double fMDependent;
  int32_t fNPositions;
  GEESubjectReader fReader;
  GEEUnitBuilder fUnits;                   // owns the link and variance functions
  GEESubject fSubject;
  GEESubjectUnits fSubjectUnits;
  static constexpr double kRidge = 0.0001;
  // The rescaling base 16: fScaleUp[i] = 16^(i+1), fScaleDown[i] = 16^-(i+1).
  static constexpr int kNScale = 40;
  std::vector<double> fvScaleUp;
  std::vector<double> fvScaleDown;

  // Sums of the last GatherSums.
  double fN = 0.0;
  double fSSR = 0.0;
  double fTotalS = 0.0;
  double fTotalK = 0.0;
  MCSymMatrix fPairS;   // by position pair (j > k)
  MCSymMatrix fPairK;
  double fScale = 1.0;  // the rescaling factor of the residuals
  std::vector<double> fvByPosition;
  std::vector<char> fvObserved;

  // The correlations of the last estimate that could not be estimated.
  MCSymMatrix fUnestimated;
  bool fbNoneEstimated = false;
};

// GEEWorkCorrForMultinomial for the ordinal multinomial, GEEWorkCorrelation
// otherwise.
std::unique_ptr<GEEWorkCorrelation> CreateWorkCorrelation(const QVR::QVRSettings& settings, GEEDesignMatrix& design);
