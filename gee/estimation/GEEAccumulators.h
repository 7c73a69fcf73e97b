// The running sums of the estimating-equation pass over the active
// (non-redundant) parameters: the gradient U = Σ f D'V⁻¹(y − μ), the
// information Σ f D'V⁻¹D and the robust middle matrix
// Σ f D'V⁻¹(y − μ)(y − μ)'V⁻¹D. They work on the compact numbering of the
// active parameters (a subject adds a block of rank ≤ its number of units);
// Finish scatters them to the full parameter numbering, redundant rows and
// columns 0. The information carries a positive sign: it is minus the
// derivative of U, the matrix whose generalized inverse is the model-based
// covariance.
#pragma once

#include <cstdint>
#include <vector>

#include <Eigen/Core>

#include "engine/passes/QVRStatFactoryAccumulators.h"
#include "host/math/MCSymMatrix.h"

class GEEGradientVector {
 public:
  void Reset(int32_t p, int32_t m) {
    fCompact.setZero(m);
    fvGradient.assign(static_cast<size_t>(p), 0.0);
  }
  Eigen::VectorXd& Compact() { return fCompact; }
  void Finish(const QVRActiveSet& active) {
    for (int32_t i = 0; i < active.Size(); ++i) fvGradient[static_cast<size_t>(active.GetParam(i))] = fCompact(i);
  }
  const std::vector<double>& GetGradient() const { return fvGradient; }

 private:
  Eigen::VectorXd fCompact;
  std::vector<double> fvGradient;
};

class GEEHessianMatrix {
 public:
  void Reset(int32_t p, int32_t m) {
    fCompact.setZero(m, m);
    fFull.SetNRows(p);
  }
  // Lower triangle of the compact matrix.
  Eigen::MatrixXd& Compact() { return fCompact; }
  void Finish(const QVRActiveSet& active) {
    for (int32_t i = 0; i < active.Size(); ++i) {
      for (int32_t k = 0; k <= i; ++k) fFull.SetElem(active.GetParam(i), active.GetParam(k), fCompact(i, k));
    }
  }
  const MCSymMatrix& GetMatrix() const { return fFull; }

 private:
  Eigen::MatrixXd fCompact;
  MCSymMatrix fFull;
};
