// The log-likelihood at the final values: one pass of the likelihood pass
// (QVRStatFactory) at β, φ and k that sums the kernel and the non-kernel
// parts. GetLogLikelihood answers the form the settings ask for (full or
// kernel).
#pragma once

#include "host/math/MCComponentDisplay.h"

#include <span>

#include "engine/passes/QVRStatFactory.h"
#include "engine/settings/QVRStatus.h"

class QVRDesignMatrix;

class QVRSecondPostStatFactory {
 public:
  explicit QVRSecondPostStatFactory(QVRDesignMatrix& designMatrix);

  QVR::QVRStatus& Compute(QVR::QVRStatus& status, std::span<const double> beta, double phi);
  bool SetK(double k) { return fStat.SetK(k); }

  double GetKernel() const { return fKernel; }
  double GetNonKernel() const { return fNonKernel; }
  // "Log likelihood value": kernel + non-kernel, or the kernel alone when the
  // settings ask for it; missing when a needed part is missing.
  double GetLogLikelihood() const { return fLogLikelihood; }

  void Display(const MCComponentDisplay::DisplayContext& display) const;

 private:
  QVRStatFactory fStat;
  bool fbKernelOnly;
  double fKernel;
  double fNonKernel;
  double fLogLikelihood;
};
