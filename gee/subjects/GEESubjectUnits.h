// The standardized units of one subject at given parameters: what both the
// working correlation and the estimating equations are made of.
//
// Univariate response. A valid record j gives one unit: with eta = x'b + o,
// mu = g^-1(eta), a = sqrt(V(mu)/w) (w the scale weight, times the trials for
// events/trials),
//   residual    e_j = (y_j − mu_j)/a_j            (the standardized residual)
//   derivative  d_j = x_j / (g'(mu_j) a_j)        (the row of D scaled by 1/a)
//   R index     the record's position.
// A record is invalid for the link when mu, g'(mu) or V(mu) cannot be
// formed, g'(mu) = 0 or V(mu) ≤ 0; it gives no unit.
//
// Ordinal multinomial (J categories with data, J' = J − 1 thresholds). With
// s = x'b + o, gamma_k = F(theta_k − s) and the cumulative indicators
// y_k = I(category ≤ k), a record has the multinomial covariance
//   S_kl = gamma_min(k,l) (1 − gamma_max(k,l)) / w,
// factored S = L L' (Cholesky). It gives J' units k with
//   residual    L^-1 (y − gamma),
//   derivative  L^-1 D with D's row k = F'_k (e_{theta_k} − x),
//   R index     position · J' + k.
// A record whose gamma, F' or factorization fails is invalid.
//
// Then V_i = phi B R B' with B = diag(a) (or the block diagonal of the L),
// and every quantity of the estimating equations is a product of the units:
// D_i'V_i^-1 (y_i − mu_i) = D̃'R_sub^-1 ẽ / phi, and so on.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/design/QVRDesignMatrixRow.h"
#include "engine/passes/QVRStatFactoryAccumulators.h"
#include "engine/passes/QVRStatFactoryFamily.h"

class GEEDesignMatrix;
struct GEESubject;
namespace QVR {
class QVRSettings;
}

struct GEESubjectUnits {
  int32_t fNUnits = 0;      // units of the valid records
  int32_t fNValid = 0;      // valid records
  int32_t fNInvalid = 0;    // records invalid for the link
  int32_t fNCompact = 0;    // m, the length of a derivative row
  std::vector<int32_t> fvIndex;       // R index of each unit
  std::vector<double> fvResidual;     // standardized residual of each unit
  std::vector<double> fvDerivative;   // units × m, row-major (when asked for)
  // Per valid record (univariate): response, mean, frequency and scale weights.
  std::vector<double> fvY;
  std::vector<double> fvMu;
  std::vector<double> fvFreq;
  std::vector<double> fvOmega;
  // Positions of the valid records.
  std::vector<int32_t> fvPositions;
};

class GEEUnitBuilder {
 public:
  GEEUnitBuilder(const QVR::QVRSettings& settings, const GEEDesignMatrix& design);

  // The parameters whose derivatives are formed (null or empty: all).
  void SetActive(const MCBitSet* nonRedundant);
  const QVRActiveSet& GetActive() const { return fActive; }
  // Negative binomial k for the link and variance; false when refused.
  bool SetK(double k) { return fFamily.SetK(k); }
  double GetK() const { return fFamily.GetK(); }
  const QVRStatFactoryFamily& GetFamily() const { return fFamily; }
  // J' (1 for a univariate response).
  int32_t GetUnitsPerRecord() const { return fUnitsPerRecord; }
  bool IsComplete() const;

  void Build(const GEESubject& subject, std::span<const double> beta, bool derivatives, GEESubjectUnits& units);

 private:
  bool AddUnivariate(const QVRDesignMatrixRow& row, const double* beta, bool derivatives, GEESubjectUnits& units);
  bool AddMultinomial(const QVRDesignMatrixRow& row, const double* beta, bool derivatives, GEESubjectUnits& units);
  void Grow(GEESubjectUnits& units, int32_t nUnits) const;
  // out[i] = the row value of active parameter i (0 for a threshold).
  void Gather(const double* row, double* out) const {
    for (size_t i = 0; i < fvRowPos.size(); ++i) out[i] = fvRowPos[i] >= 0 ? row[fvRowPos[i]] : 0.0;
  }

  const QVR::QVRSettings& fSettings;
  const GEEDesignMatrix& fDesign;
  QVRStatFactoryFamily fFamily;
  QVRActiveSet fActive;
  std::vector<int32_t> fvThresholdCompact;  // compact index of each threshold (−1: redundant)
  // Row position of each active parameter: the parameter itself, or for the
  // multinomial (threshold slot at 0) j − J′ + 1, −1 for a threshold.
  std::vector<int32_t> fvRowPos;
  std::vector<double> fvX;                  // the active values of a row
  bool fbMultinomial;
  bool fbBinomialSingle;
  int32_t fUnitsPerRecord = 1;
  // Multinomial scratch: gamma, F', the Cholesky factor and raw residuals.
  std::vector<double> fvGamma;
  std::vector<double> fvDensity;
  std::vector<double> fvChol;
  std::vector<double> fvRaw;
};
