// Running sums of one likelihood pass: the gradient vector and the Hessian
// (information) matrix, accumulated over the non-redundant parameters only.
//
// Both work on a compact numbering of the active (non-redundant) parameter
// positions, so that a record costs one gather of its row into a contiguous
// vector x_J, a vector update of the gradient and one rank-one update of a
// dense lower triangle of order |J|. Finish scatters the sums to the full
// parameter numbering; redundant rows and columns stay 0.
//
// Sign conventions. The gradient is ∂ℓ/∂β. The Hessian matrix is the
// information, minus the second derivatives of the log-likelihood, in every
// row including the extra row and column of log φ (or log k for the negative
// binomial): the whole matrix is one information matrix, so the Newton step of
// every coordinate, the extra one included, is H⁻¹g.
#pragma once

#include "host/math/MCComponentDisplay.h"

#include <cstdint>
#include <vector>

#include <Eigen/Core>

#include "host/math/MCBitSet.h"
#include "host/math/MCSymMatrix.h"

class QVRDesignMatrix;

// The positions a pass accumulates: the non-redundant parameters in
// increasing order and the row position each one reads (−1 for a threshold
// of the ordinal multinomial, whose row has no column for it).
class QVRActiveSet {
 public:
  // nonRedundant null or empty: every parameter.
  void Build(const QVRDesignMatrix& designMatrix, const MCBitSet* nonRedundant);
  int32_t Size() const { return static_cast<int32_t>(fvParams.size()); }
  int32_t GetParamSize() const { return fParamSize; }
  int32_t GetParam(int32_t i) const { return fvParams[i]; }
  // out[i] = row value of active position i (0 for thresholds).
  void Gather(const double* row, double* out) const {
    const int32_t* pos = fvRowPos.data();
    for (size_t i = 0; i < fvRowPos.size(); ++i) out[i] = pos[i] >= 0 ? row[pos[i]] : 0.0;
  }

 private:
  int32_t fParamSize = 0;
  std::vector<int32_t> fvParams;
  std::vector<int32_t> fvRowPos;
};

class QVRGradientVector {
 public:
  // p parameters, m active ones; extra: an element for log φ or log k.
  void Reset(int32_t p, int32_t m, double phi, bool extra);
  // g_J += s·x_J.
  void AddScaled(const double* xJ, double s) {
    double* g = fvCompact.data();
    for (size_t i = 0; i < fvCompact.size(); ++i) g[i] += s * xJ[i];
  }
  void AddAt(int32_t i, double value) { fvCompact[i] += value; }
  void AddExtra(double value) { fExtra += value; }
  void Finish(const QVRActiveSet& active);

  double GetPhi() const { return fPhi; }                              // "Phi (scale) parameter"
  const std::vector<double>& GetGradient() const { return fvGradient; }  // "The gradient vector"
  double GetExtra() const { return fExtra; }                 // "The derivative of the scale parameter"
  bool HasExtra() const { return fbExtra; }
  // The gradient with the extra derivative appended when there is one.
  std::vector<double> GetFullGradient() const;

  void Display(const MCComponentDisplay::DisplayContext& display) const;

 private:
  double fPhi = 1.0;
  bool fbExtra = false;
  double fExtra = 0.0;
  std::vector<double> fvCompact;
  std::vector<double> fvGradient;
};

class QVRHessianMatrix {
 public:
  struct Flags {
    bool fbCanonical = false;          // canonical link of the distribution
    bool fbExpected = true;            // expected (Fisher) or observed information
    bool fbNegBinDistribution = false;
    bool fbNegBinLink = false;
    double fLinkParam = 0.0;
  };
  void Reset(int32_t p, int32_t m, double phi, bool extra, const Flags& flags);
  // H_JJ += w·x_J x_J′ (lower triangle of the compact matrix).
  void AddRankOne(const double* xJ, double w) {
    fCompact.selfadjointView<Eigen::Lower>().rankUpdate(Eigen::Map<const Eigen::VectorXd>(xJ, fCompact.rows()), w);
  }
  // Compact element (i, k), i ≥ k.
  void AddAt(int32_t i, int32_t k, double value) { fCompact(i, k) += value; }
  // Compact column k below the diagonal: H(i, k) += a·x_J[i] for i > k.
  void AddColumn(int32_t k, const double* xJ, double a) {
    const Eigen::Index m = fCompact.rows();
    for (Eigen::Index i = k + 1; i < m; ++i) fCompact(i, k) += a * xJ[i];
  }
  // Extra row and column: H(extra, J) += c·x_J, H(extra, extra) += d.
  void AddExtra(const double* xJ, double c, double d) {
    double* e = fvExtraCompact.data();
    for (size_t i = 0; i < fvExtraCompact.size(); ++i) e[i] += c * xJ[i];
    fExtraDiagonal += d;
  }
  void AddExtraAt(int32_t i, double value) { fvExtraCompact[i] += value; }
  void Finish(const QVRActiveSet& active);

  double GetPhi() const { return fPhi; }                        // "Phi (scale) parameter"
  const MCSymMatrix& GetHessian() const { return fHessian; }    // "The Hessian matrix"
  // "The extra row/column of Hessian corresponding to phi": p + 1 values,
  // the last the diagonal element. Empty without an extra parameter.
  const std::vector<double>& GetExtraRow() const { return fvExtraRow; }
  bool HasExtra() const { return fbExtra; }
  const Flags& GetFlags() const { return fFlags; }
  // The (p + 1)-order matrix with the extra row, or the p-order one.
  MCSymMatrix GetFullHessian() const;

  void Display(const MCComponentDisplay::DisplayContext& display) const;

 private:
  double fPhi = 1.0;
  bool fbExtra = false;
  Flags fFlags;
  Eigen::MatrixXd fCompact;
  std::vector<double> fvExtraCompact;
  double fExtraDiagonal = 0.0;
  MCSymMatrix fHessian;
  std::vector<double> fvExtraRow;
};
