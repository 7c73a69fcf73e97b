// A dense symmetric matrix of doubles (storage: MCSymMatrixData) with the
// products, the per-record rank-one accumulations and the factorizations
// with aliasing that the model component uses. Functions returning bool
// return false, and leave their outputs unchanged, on a shape mismatch.
#pragma once

#include <span>
#include <vector>

#include "host/math/MCBitSet.h"
#include "host/math/MCRectMatrix.h"
#include "host/math/MCSymMatrixData.h"

class MCSymMatrix : public MCSymMatrixData {
 public:
  using MCSymMatrixData::MCSymMatrixData;

  // ---- Plain storage
  // Row `row` (all n elements) into `values`; false outside the matrix.
  bool GetRow(int row, std::vector<double>& values) const;
  // The n diagonal elements into `values`.
  void GetDiagonal(std::vector<double>& values) const;
  // result = the leading n x n block; false when n > order or n < 0.
  bool ExtractFirstNRows(int n, MCSymMatrix& result) const;
  // The leading block of this matrix is overwritten by `block` (order <= n).
  bool ReplaceFirstRows(const MCSymMatrix& block);
  // result = [ this  B' ; B  0 ] with B of m rows and n columns: the matrix of
  // a constrained least-squares (KKT) system.
  bool ExpandSym(const MCRectMatrix& border, MCSymMatrix& result) const;
  // Hypothesis rows of a swept matrix (see Sweep). For every column j in
  // first .. first+count-1 that is in `swept`, the row j of H = G A is built,
  // G the generalized inverse held in the swept positions:
  //   H(j, j) = 1; H(j, k) = 0 for every other swept k;
  //   H(j, k) = this(j, k) for every k not swept (the coefficient of column k
  //   regressed on the swept columns).
  // Each such row is written as one column of `result` (order x m), and j to
  // `columns`. Returns m.
  int ExtractH(int first, int count, const MCBitSet& swept, MCRectMatrix& result,
               std::vector<int>& columns) const;
  void ChangeSign();
  void MultiplyByNumber(double factor);

  // ---- Products
  // this += a * other.
  bool ComputeAXpY(double a, const MCSymMatrix& other);
  // v' S v (the missing value on a length mismatch).
  double ComputeVSV(std::span<const double> v) const;
  // result = S v.
  bool ComputeSV(std::span<const double> v, std::vector<double>& result) const;
  // result = G M G with G this matrix (sandwich covariance).
  bool ComputeGMG(const MCSymMatrix& m, MCSymMatrix& result) const;
  // result = R S (R has n columns).
  bool ComputeRS(const MCRectMatrix& r, MCRectMatrix& result) const;
  // result = S T (T symmetric of the same order; the product is not symmetric).
  bool ComputeSS(const MCSymMatrix& t, MCRectMatrix& result) const;
  // result = R S R' (R has n columns).
  bool ComputeRSRTrans(const MCRectMatrix& r, MCSymMatrix& result) const;
  // result = R' S R (R has n rows).
  bool ComputeRTransSR(const MCRectMatrix& r, MCSymMatrix& result) const;
  // this = R R', this = R' R.
  void ComputeRByRTrans(const MCRectMatrix& r);
  void ComputeRTransByR(const MCRectMatrix& r);

  // ---- Accumulation (once per record; no allocation)
  // this += w x x' for w >= 0; false (nothing added) when w < 0 or |x| != n.
  bool UpdateXX(std::span<const double> x, double w);
  // this += w x x' for a weight of either sign.
  bool UpdateXXPosNegW(std::span<const double> x, double w);
  // this(j, k) += w x_j x_k only for j and k in `nonRedundant`; the other
  // elements are left exactly as they are.
  bool UpdateXXNonRedun(std::span<const double> x, double w, const MCBitSet& nonRedundant);
  // this += w x x' with x zero except x[positions[i]] = values[i]; positions
  // must be distinct and within the matrix.
  bool UpdateXXSparse(std::span<const int> positions, std::span<const double> values, double w);
};
