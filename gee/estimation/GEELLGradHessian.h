// The estimating equations behind the evaluator interface of constrained
// estimation: Compute re-estimates R at β (with the fit's number of
// non-redundant parameters), runs one estimating-equation pass and keeps the
// gradient U and the information Σ f D'V⁻¹D (positive, the sign convention
// of every evaluator of the component). There is no likelihood: the
// log-likelihood is missing and the constrained fit judges convergence by
// the parameters. Separation, scale estimation, inversion and the
// least-squares update have nothing to do here and succeed at once; φ and k
// are stored and handed to the passes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/passes/QVRLLGradHessian.h"
#include "host/math/MCMV.h"
#include "host/math/MCSymMatrix.h"

class GEEOptimizer;

class GEELLGradHessian final : public IQVRLLGradHessian {
 public:
  explicit GEELLGradHessian(GEEOptimizer& optimizer);

  // InternalError when β does not have the model's parameters.
  QVR::QVRStatus& Compute(QVR::QVRStatus& status, std::span<const double> beta, double phi,
                          bool logLikelihoodOnly) override;
  QVR::QVRStatus& CheckSeparation(QVR::QVRStatus& status, std::span<const double>, int32_t, bool,
                                  int32_t&) override {
    return status = QVR::QVRStatus();
  }
  int32_t GetNBadRecords() const override { return fNBadRecords; }
  void SetScale(double phi) override { fPhi = phi; }
  QVR::QVRStatus& EstimateScale(QVR::QVRStatus& status, std::span<const double>) override {
    return status = QVR::QVRStatus();
  }
  double GetScale() const override { return fPhi; }
  bool SetK(double k) override;
  double GetK() const override { return fK; }
  QVROptimizer* GetOptimizer() const override;
  QVR::QVRStatus& Invert(QVR::QVRStatus& status) override { return status = QVR::QVRStatus(); }
  QVR::QVRStatus& Update(QVR::QVRStatus& status, std::span<const double>) override {
    return status = QVR::QVRStatus();
  }
  bool GetFlag() const override { return false; }
  void SetFisher(bool) override {}
  void Display(const MCComponentDisplay::DisplayContext&) const override {}

  // Estimating equations have no likelihood: always missing.
  double GetLogLikelihood() const override { return MCMV::gMissingValue; }
  // The last pass: gradient U and information.
  const std::vector<double>& GetGradient() const override { return fvGradient; }
  const MCSymMatrix& GetHessian() const override { return fHessian; }
  // The robust middle matrix of the last ComputeWithMiddle.
  const MCSymMatrix& GetMiddle() const { return fMiddle; }
  QVR::QVRStatus& ComputeWithMiddle(QVR::QVRStatus& status, std::span<const double> beta);

 private:
  QVR::QVRStatus& Pass(QVR::QVRStatus& status, std::span<const double> beta, bool middle);

  GEEOptimizer& fOptimizer;
  double fPhi;
  double fK;
  int32_t fNBadRecords = 0;
  std::vector<double> fvGradient;
  MCSymMatrix fHessian;
  MCSymMatrix fMiddle;
};
