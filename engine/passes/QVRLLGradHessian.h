// The likelihood evaluator behind one interface: the log-likelihood, gradient
// and information at given parameters, the separation test, the scale and k,
// and the generalized inverse of the information. QVRLLGradHessian serves the
// ordinary model through the likelihood passes (QVRStatFactory and the
// least-squares passes); GEE implements the same interface.
//
// Parameter vector: β, followed by log φ (or log k) when that is estimated
// by maximum likelihood; the gradient, the information and its inverse have
// the same order.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/passes/QVRPreStatFactory.h"
#include "engine/passes/QVRStatFactory.h"
#include "engine/settings/QVRStatus.h"
#include "host/math/MCBitSet.h"
#include "host/math/MCComponentDisplay.h"
#include "host/math/MCSymMatrix.h"

class QVRDesignMatrix;
class QVROptimizer;

class IQVRLLGradHessian {
 public:
  virtual ~IQVRLLGradHessian() = default;
  // Log-likelihood, gradient and information at β with the current φ and k.
  virtual QVR::QVRStatus& Compute(QVR::QVRStatus& status, std::span<const double> beta, double phi,
                                  bool logLikelihoodOnly) = 0;
  // Separation test after iteration `iteration` (or at the end, final): writes
  // 8 (complete) or 9 (quasi-complete separation) to stopCode with the
  // matching warning; success otherwise.
  virtual QVR::QVRStatus& CheckSeparation(QVR::QVRStatus& status, std::span<const double> beta, int32_t iteration,
                                          bool final, int32_t& stopCode) = 0;
  // Results of the last Compute: the log-likelihood (missing until a pass
  // succeeds), the gradient ∂ℓ/∂(β, log φ or log k) and the information
  // (minus the second derivatives, positive semi-definite at a maximum), in
  // the parameter order of the file comment. Only the log-likelihood is
  // renewed by a log-likelihood-only pass.
  virtual double GetLogLikelihood() const = 0;
  virtual const std::vector<double>& GetGradient() const = 0;
  virtual const MCSymMatrix& GetHessian() const = 0;
  virtual int32_t GetNBadRecords() const = 0;
  virtual void SetScale(double phi) = 0;
  // The maximum-likelihood φ at β (it becomes the current scale).
  virtual QVR::QVRStatus& EstimateScale(QVR::QVRStatus& status, std::span<const double> beta) = 0;
  virtual double GetScale() const = 0;
  virtual bool SetK(double k) = 0;
  virtual double GetK() const = 0;
  virtual QVROptimizer* GetOptimizer() const = 0;
  // Generalized inverse of the current information.
  virtual QVR::QVRStatus& Invert(QVR::QVRStatus& status) = 0;
  // The weighted least-squares system at β for a constrained step: the
  // augmented cross-products [X z]′W[X z] of the reweighted step.
  virtual QVR::QVRStatus& Update(QVR::QVRStatus& status, std::span<const double> beta) = 0;
  // True while the information is the expected one (Fisher scoring).
  virtual bool GetFlag() const = 0;
  virtual void SetFisher(bool fisher) = 0;
  virtual void Display(const MCComponentDisplay::DisplayContext& display) const = 0;
};

class QVRLLGradHessian final : public IQVRLLGradHessian {
 public:
  QVRLLGradHessian(QVRDesignMatrix& designMatrix, QVROptimizer* optimizer = nullptr);

  QVR::QVRStatus& Compute(QVR::QVRStatus& status, std::span<const double> beta, double phi,
                          bool logLikelihoodOnly) override;
  QVR::QVRStatus& CheckSeparation(QVR::QVRStatus& status, std::span<const double> beta, int32_t iteration,
                                  bool final, int32_t& stopCode) override;
  int32_t GetNBadRecords() const override { return fNBadRecords; }
  void SetScale(double phi) override { fPhi = phi; }
  QVR::QVRStatus& EstimateScale(QVR::QVRStatus& status, std::span<const double> beta) override;
  double GetScale() const override { return fPhi; }
  bool SetK(double k) override;
  double GetK() const override { return fK; }
  QVROptimizer* GetOptimizer() const override { return fpOptimizer; }
  QVR::QVRStatus& Invert(QVR::QVRStatus& status) override;
  QVR::QVRStatus& Update(QVR::QVRStatus& status, std::span<const double> beta) override;
  bool GetFlag() const override { return fbFisher; }
  void SetFisher(bool fisher) override { fbFisher = fisher; }
  void Display(const MCComponentDisplay::DisplayContext& display) const override;

  double GetLogLikelihood() const override { return fLogLikelihood; }
  const std::vector<double>& GetGradient() const override { return fvGradient; }
  const MCSymMatrix& GetHessian() const override { return fHessian; }

  void SetOptimizer(QVROptimizer* optimizer) { fpOptimizer = optimizer; }
  const MCSymMatrix& GetInverse() const { return fInverse; }
  // Non-redundant parameters found by the last inversion.
  const MCBitSet& GetNonRedundant() const { return fNonRedundant; }
  int32_t GetRank() const { return fRank; }
  // Inverse × gradient of the last inversion.
  const std::vector<double>& GetStep() const { return fvStep; }
  const MCSymMatrix& GetSSCP() const { return fPreStat.GetSSCP(); }
  // Accumulate only these parameters in later passes (empty: all).
  void SetRedundancy(const MCBitSet& nonRedundant) { fStat.SetRedundancy(nonRedundant); }
  QVRStatFactory& GetStatFactory() { return fStat; }
  QVRPreStatFactory& GetPreStatFactory() { return fPreStat; }

 private:
  QVRDesignMatrix& fDesignMatrix;
  QVROptimizer* fpOptimizer;
  QVRStatFactory fStat;
  QVRPreStatFactory fPreStat;
  double fPhi = 1.0;
  double fK = 1.0;
  bool fbFisher = true;
  int32_t fNBadRecords = 0;
  double fLogLikelihood;
  std::vector<double> fvGradient;
  MCSymMatrix fHessian;
  MCSymMatrix fInverse;
  MCBitSet fNonRedundant;
  int32_t fRank = 0;
  std::vector<double> fvStep;
};
