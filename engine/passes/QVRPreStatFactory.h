// Weighted least-squares passes: one walk over the rows accumulating the
// augmented cross-product matrix [X z]′W[X z] (order p + 1) with working
// weights w and working response z, and the plain X′ΩX (Ω = f·ω).
// Sweeping the first p pivots of the augmented matrix gives the coefficients
// and the set of non-redundant parameters; its leading p × p block is the
// information of the step.
//
// QVRPreStatFactory, the initial step from the response alone: μ0 = y, or
// μ0 = (m y + 0.5)/(m + 1) for the binomial (m trials, y the proportion or
// the event indicator with m = 1); η0 = g(μ0), V0 = V(μ0), g′0 = g′(μ0); a
// record is used when η0 exists, V0 > 0, g′0 ≠ 0 and φ > 0; then
//   z = (y − μ0) g′0 + η0 − o for the binomial, z = η0 − o otherwise,
//   w = f ω / (V0 g′0² φ).
// (A Poisson record with y = 0 has no log 0 and stays out of this step
// only.) At given β it makes the iteratively reweighted step instead:
// μ = g⁻¹(η), z = η − o + (y − μ) g′, the same w at μ.
//
// QVRClosedFormFactory, normal with identity link: μ0 = y, V = 1, g′ = 1, so
// w = f ω / φ and z = y − o, and the sweep gives the estimate itself.
#pragma once

#include "host/math/MCComponentDisplay.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/design/QVRDesignMatrixRow.h"
#include "engine/passes/QVRStatFactoryFamily.h"
#include "engine/settings/QVRStatus.h"
#include "host/math/MCBitSet.h"
#include "host/math/MCSymMatrix.h"

class QVRDesignMatrix;
namespace QVR {
class QVRSettings;
}

class QVRPreStatFactory {
 public:
  explicit QVRPreStatFactory(QVRDesignMatrix& designMatrix);
  virtual ~QVRPreStatFactory();
  QVRPreStatFactory(const QVRPreStatFactory&) = delete;
  QVRPreStatFactory& operator=(const QVRPreStatFactory&) = delete;

  // The initial step from the response at scale φ.
  QVR::QVRStatus& InitialBeta(QVR::QVRStatus& status, double phi);
  // The reweighted least-squares step at β.
  QVR::QVRStatus& ComputeAt(QVR::QVRStatus& status, std::span<const double> beta, double phi);
  // Thresholds of the ordinal multinomial from the cumulative response
  // proportions, θ_j = g(Σ_{i≤j} n_i / n), effect coefficients 0.
  QVR::QVRStatus& MultinomialInitialBeta(QVR::QVRStatus& status);
  // Negative binomial k used by the variance of the working weights.
  bool SetK(double k) { return fFamily.SetK(k); }

  // "The initial beta": the swept coefficients (0 for redundant parameters).
  const std::vector<double>& GetBeta() const { return fvBeta; }
  const MCBitSet& GetRedundancy() const { return fRedundancy; }  // non-redundant parameters
  int32_t GetRank() const { return fRank; }
  // The augmented matrix [X z]′W[X z] and its leading block X′WX.
  const MCSymMatrix& GetSSCP() const { return fSSCP; }
  MCSymMatrix GetInitialHessian() const;
  const MCSymMatrix& GetXOmegaX() const { return fXOmegaX; }
  int32_t GetNBadRecords() const { return fNBadRecords; }
  int32_t GetNInvalidRows() const { return fNInvalidRows; }

  void Display(const MCComponentDisplay::DisplayContext& display) const;

 protected:
  // Working response and weight of one row, from the response alone or,
  // atBeta, at the linear predictor eta; false when the row cannot be used.
  // Runs on the threads of a pass: it reads only fixed state.
  virtual bool WorkingValues(const QVRRowResponse& row, bool atBeta, double eta, double phi, double& z, double& w,
                             bool& valid) const;
  QVR::QVRStatus& Pass(QVR::QVRStatus& status, const double* beta, double phi);

  QVRDesignMatrix& fDesignMatrix;
  const QVR::QVRSettings& fSettings;
  QVRStatFactoryFamily fFamily;
  bool fbBinomial;
  bool fbBinomialSingle;
  std::vector<double> fvBeta;
  MCBitSet fRedundancy;
  int32_t fRank = 0;
  MCSymMatrix fSSCP;
  MCSymMatrix fXOmegaX;
  int32_t fNBadRecords = 0;
  int32_t fNInvalidRows = 0;

 private:
  struct Passes;
  std::unique_ptr<Passes> fpPasses;
};

class QVRClosedFormFactory final : public QVRPreStatFactory {
 public:
  explicit QVRClosedFormFactory(QVRDesignMatrix& designMatrix) : QVRPreStatFactory(designMatrix) {}
  // "The beta": the weighted least-squares estimate.
  QVR::QVRStatus& Solve(QVR::QVRStatus& status, double phi) { return InitialBeta(status, phi); }

 protected:
  bool WorkingValues(const QVRRowResponse& row, bool atBeta, double eta, double phi, double& z, double& w,
                     bool& valid) const override;
};
