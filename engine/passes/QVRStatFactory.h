// The main likelihood pass: at given β, φ (and k) one walk over the rows of
// the design matrix sums the log-likelihood (kernel), the gradient and the
// expected or observed information, counting the records that the link or
// the family cannot evaluate ("bad" records), and gathering the separation
// statistics of the binomial single dependent and the ordinal multinomial.
//
// Per-record step (row x, response y, frequency weight f, omega weight ω,
// offset o; for the binomial single dependent y is the event indicator):
//   η = o + x′β, μ = g⁻¹(η); kernel contribution of (y, μ, f, ω);
//   gradient  += f ω (y − μ) x / (V g′ φ);
//   expected information weight w_E = f ω / (φ V g′²); observed (not
//   canonical) w = w_E + f ω (y − μ)(V′g′ + V g″) / (φ V² g′³); H += w x x′.
// With φ (or k) estimated, the extra element of the gradient is the family's
// ∂ℓ/∂log φ (∂ℓ/∂log k) and the extra row and column of the information are
// minus the mixed second derivatives: −c x with
//   c = −f ω (y − μ)/(V φ g′)                    (∂²ℓ/∂β∂log φ),
//   c = −f ω k (y − μ)/((kμ + 1)² φ g′)           (negative binomial, ∂²ℓ/∂β∂log k),
//   c = f ω μ/φ                                   (negative binomial link, where
//                                                  η fixes kμ so μ moves with k),
// and the corner is minus the family's second derivative in log φ (log k).
//
// A record is bad when μ, the kernel term, V, V′, g′ or g″ is missing, or V ≤
// 0, g′ = 0; a binomial record with 0 ≤ μ ≤ 1 still counts as valid.
//
// Every pass runs through the chunk-and-combine pass (engine/passes): the
// records' sparse rows are summed in the accumulation coordinates of the
// design matrix (ψ = Aβ̃, QVRAccumulationMap) into per-chunk partial sums,
// combined in chunk order, and the totals are carried back to the
// transformed coordinates (g̃ = Aᵀg, H̃ = AᵀHA) once per pass. The results
// are the same for any number of threads.
#pragma once

#include "host/math/MCComponentDisplay.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/passes/QVRAccumStats.h"
#include "engine/passes/QVRStatFactoryAccumulators.h"
#include "engine/passes/QVRStatFactoryFamily.h"
#include "engine/settings/QVRStatus.h"
#include "host/math/MCBitSet.h"

class QVRDesignMatrix;
namespace QVR {
class QVRSettings;
}

class QVRStatFactory {
 public:
  explicit QVRStatFactory(QVRDesignMatrix& designMatrix);
  ~QVRStatFactory();
  QVRStatFactory(const QVRStatFactory&) = delete;
  QVRStatFactory& operator=(const QVRStatFactory&) = delete;

  // One pass at β (p values) and φ; expectedHessian selects the expected
  // information (always used for a canonical link of an ordinary model);
  // logLikelihoodOnly skips gradient and Hessian.
  QVR::QVRStatus& Compute(QVR::QVRStatus& status, std::span<const double> beta, double phi, bool expectedHessian,
                          bool logLikelihoodOnly);

  // A light pass for the scale alone: the kernel log-likelihood and the sums
  // of ∂ℓ/∂log φ and ∂²ℓ/∂(log φ)² at β and φ (no gradient, no Hessian).
  QVR::QVRStatus& ComputeScaleTerms(QVR::QVRStatus& status, std::span<const double> beta, double phi, double& ll,
                                    double& d1, double& d2);

  // "Loglikelihood value": the kernel sum, missing until a pass succeeds.
  double GetLogLikelihood() const { return fLogLikelihood; }
  const QVRGradientVector& GetGradient() const { return fGradient; }
  const QVRHessianMatrix& GetHessian() const { return fHessian; }
  int32_t GetNBadRecords() const { return fNBadRecords; }
  int32_t GetNValidRecords() const { return fNValidRecords; }
  const QVRSeparationStats& GetSeparation() const { return fSeparation; }
  // Also accumulate the non-kernel part of the log-likelihood (the constant
  // that makes the kernel the full log-likelihood) in later passes.
  void SetWithNonKernel(bool withNonKernel) { fbNonKernel = withNonKernel; }
  // The non-kernel sum of the last pass (0 unless SetWithNonKernel(true)).
  double GetNonKernel() const { return fNonKernel; }
  // Negative binomial k; false (nothing changed) unless k > 0.
  bool SetK(double k) { return fFamily.SetK(k); }
  double GetK() const { return fFamily.GetK(); }
  // Only the members of the set are accumulated (empty: all).
  void SetRedundancy(const MCBitSet& nonRedundant) { fRedundancy = nonRedundant; }
  const MCBitSet& GetRedundancy() const { return fRedundancy; }
  // True when the pass carries the extra row for log φ or log k.
  bool HasExtraParameter() const { return fbScaleEstimated || fbKEstimated; }
  bool IsScaleEstimated() const { return fbScaleEstimated; }
  bool IsKEstimated() const { return fbKEstimated; }
  const QVRStatFactoryFamily& GetFamily() const { return fFamily; }
  QVRDesignMatrix& GetDesignMatrix() const { return fDesignMatrix; }

  void Display(const MCComponentDisplay::DisplayContext& display) const;

 private:
  struct Passes;
  QVR::QVRStatus& PrepareTweedie(QVR::QVRStatus& status, double phi);
  // The accumulated positions and ψ = Aβ̃ of a pass at β̃.
  void BeginPass(std::span<const double> beta, bool withBase);
  // Carries the pass totals back to the transformed coordinates into
  // fGradient and fHessian.
  void FinishDerivatives();

  QVRDesignMatrix& fDesignMatrix;
  const QVR::QVRSettings& fSettings;
  QVRStatFactoryFamily fFamily;
  QVRGradientVector fGradient;
  QVRHessianMatrix fHessian;
  QVRActiveSet fActive;
  MCBitSet fRedundancy;
  QVRSeparationStats fSeparation;
  double fLogLikelihood;
  double fNonKernel = 0.0;
  int32_t fNBadRecords = 0;
  int32_t fNValidRecords = 0;
  bool fbScaleEstimated;
  bool fbKEstimated;
  bool fbCanonical;
  bool fbBinomial;
  bool fbBinomialSingle;
  bool fbTweedie;
  bool fbTweedieReady = false;
  bool fbNonKernel = false;
  bool fbExpectedExtra = false;  // the extra row is the expected one (Fisher scoring)
  double fTweediePhi = 0.0;
  std::unique_ptr<Passes> fpPasses;
};
