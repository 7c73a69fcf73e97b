// Partial sums of a likelihood pass over a compact set of m accumulated
// positions: the gradient, the lower triangle of the information, and the
// extra row and corner of log φ (or log k), with the log-likelihood, the
// record counts and the separation statistics. One per chunk; Combine adds
// the next chunk's sums.
//
// A record's design values reach the sums as a QVRCompactRow: its non-zero
// values at compact indices, increasing, so that a record costs a sparse
// rank-one update of the k(k + 1)/2 elements its k values touch.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/passes/QVRAccumulationMap.h"

#include "engine/passes/QVRAccumStats.h"
#include "engine/passes/QVRCompactSet.h"
#include "engine/passes/QVRCrossProducts.h"

class QVRLikelihoodSums {
 public:
  // m accumulated positions; extra: a row for log φ or log k. Zeroes all.
  void Reset(int32_t m, bool extra);
  void Clear();

  // g += s·x.
  void AddGradient(const QVRCompactRow& x, double s) {
    for (int32_t a = 0; a < x.fN; ++a) fvGradient[x.fvIndex[a]] += s * x.fvValue[a];
  }
  void AddGradientAt(int32_t i, double value) { fvGradient[i] += value; }
  // H += w·x x′.
  void AddRankOne(const QVRCompactRow& x, double w) { fHessian.AddRankOne(x, w); }
  // g += s·x and H += w·x x′.
  void AddGradientAndRankOne(const QVRCompactRow& x, double s, double w) {
    fHessian.AddRankOneAndVector(x, w, fvGradient.data(), s);
  }
  // H(i, k) += value, i ≥ k.
  void AddHessianAt(int32_t i, int32_t k, double value) { fHessian.AddAt(i, k, value); }
  // H(i, k) += a·x_i for every non-zero x_i (column k; x holds no value at k).
  void AddColumn(int32_t k, const QVRCompactRow& x, double a) {
    for (int32_t b = 0; b < x.fN; ++b) {
      const int32_t i = x.fvIndex[b];
      if (i > k) {
        fHessian.AddAt(i, k, a * x.fvValue[b]);
      } else if (i < k) {
        fHessian.AddAt(k, i, a * x.fvValue[b]);
      }
    }
  }
  // Extra row += c·x, corner += d.
  void AddExtra(const QVRCompactRow& x, double c, double d) {
    for (int32_t a = 0; a < x.fN; ++a) fvExtraRow[x.fvIndex[a]] += c * x.fvValue[a];
    fExtraDiagonal += d;
  }
  void AddExtraGradient(double value) { fExtraGradient += value; }

  // The sums in the design matrix's coordinates: the information made full
  // (both triangles) and taken to AᵀHA, the gradient and the extra row to Aᵀv,
  // over the accumulated `positions`. Returns the full information.
  double* MapToDesign(const QVRAccumulationMap& map, const std::vector<int32_t>& positions);

  // this += other (same size), counts and separation statistics included; a
  // missing non-kernel sum stays missing.
  void Combine(const QVRLikelihoodSums& other);

  int32_t GetM() const { return fHessian.GetM(); }
  bool HasExtra() const { return fbExtra; }
  QVRLineVector<double>& Gradient() { return fvGradient; }
  QVRCrossProducts& Hessian() { return fHessian; }
  QVRLineVector<double>& ExtraRow() { return fvExtraRow; }
  double GetExtraGradient() const { return fExtraGradient; }
  double GetExtraDiagonal() const { return fExtraDiagonal; }

  double fKernel = 0.0;
  double fNonKernel = 0.0;
  int32_t fNValid = 0;
  int32_t fNBad = 0;
  QVRSeparationStats fSeparation;

 private:
  bool fbExtra = false;
  QVRLineVector<double> fvGradient;
  QVRCrossProducts fHessian;
  QVRLineVector<double> fvExtraRow;
  double fExtraGradient = 0.0;
  double fExtraDiagonal = 0.0;
};
