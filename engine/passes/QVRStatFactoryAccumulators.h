// The results of one likelihood pass: the gradient vector and the Hessian
// (information) matrix over all p parameters. The pass accumulates the
// non-redundant parameters only, in partial sums over a compact numbering
// (engine/passes/QVRLikelihoodSums.h); Finish scatters the pass totals to the
// full parameter numbering, and redundant rows and columns stay 0.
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

#include "host/math/MCBitSet.h"
#include "host/math/MCSymMatrix.h"

class QVRDesignMatrix;

// The positions a pass accumulates: the non-redundant parameters in
// increasing order.
class QVRActiveSet {
 public:
  // nonRedundant null or empty: every parameter.
  void Build(const QVRDesignMatrix& designMatrix, const MCBitSet* nonRedundant);
  int32_t Size() const { return static_cast<int32_t>(fvParams.size()); }
  int32_t GetParamSize() const { return fParamSize; }
  int32_t GetParam(int32_t i) const { return fvParams[i]; }
  const std::vector<int32_t>& GetParams() const { return fvParams; }

 private:
  int32_t fParamSize = 0;
  std::vector<int32_t> fvParams;
};

class QVRGradientVector {
 public:
  // p parameters; extra: an element for log φ or log k. Everything 0.
  void Reset(int32_t p, double phi, bool extra);
  // compact[i] is the derivative of parameter positions[i]; keep[i] false
  // leaves it out (a position accumulated for the pass's own use only).
  void Finish(const std::vector<int32_t>& positions, const std::vector<char>& keep, const double* compact,
              double extra);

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
  void Reset(int32_t p, double phi, bool extra, const Flags& flags);
  // compact is the full symmetric m × m matrix (column-major) of the
  // positions (m of them), extraRow their extra-row values and extraDiagonal
  // the corner; keep as for QVRGradientVector::Finish.
  void Finish(const std::vector<int32_t>& positions, const std::vector<char>& keep, const double* compact,
              const double* extraRow, double extraDiagonal);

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
  MCSymMatrix fHessian;
  std::vector<double> fvExtraRow;
};
