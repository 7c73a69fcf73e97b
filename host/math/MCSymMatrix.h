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
  // The sandwich covariance of a fit: G M G, then the rows and columns whose
  // diagonal falls below q·ε (q the order, ε the double's epsilon) set to 0,
  // so that redundant parameters keep zero rows.
  bool ComputeSandwich(const MCSymMatrix& m, MCSymMatrix& result) const;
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
  // elements are left exactly as they are. Zero entries of x (most of a
  // design row with factors) cost nothing. The first call sizes a scratch
  // vector held by the matrix; later calls of the same order allocate nothing.
  bool UpdateXXNonRedun(std::span<const double> x, double w, const MCBitSet& nonRedundant);
  // this += w x x' with x zero except x[positions[i]] = values[i]; positions
  // must be distinct and within the matrix.
  bool UpdateXXSparse(std::span<const int> positions, std::span<const double> values, double w);

  // ---- Factorizations with aliasing
  //
  // A pivot is aliased (linearly dependent on the pivots before it) when its
  // current value d, after elimination of the earlier pivots, fails the
  // relative test d > tol * reference, the reference being the pivot's
  // diagonal before any elimination (or a value the caller supplies); a
  // non-positive or non-finite d is always aliased. Aliased rows and columns
  // are left out of the factor and come back as zeros.

  // Symmetric sweep on `pivot` (the operator of Dempster and Goodnight):
  //   d = a_kk;  a_ij -= a_ik a_kj / d (i, j != k);  a_ik = a_ik / d;
  //   a_kk = -1 / d.
  // After sweeping a set S the S x S block holds -A_SS^-1, the S x rest block
  // A_SS^-1 A_S,rest (regression coefficients) and the rest block the
  // residual cross-products. The pivot is swept only when a_kk > tol *
  // initialDiag; then `set` gets position k true and true is returned.
  // Otherwise nothing changes, k is set false and false is returned (aliased).
  // `set` is enlarged to the order when shorter.
  // With reverse = true the inverse operation is applied to a swept pivot
  //   d = a_kk;  a_ij -= a_ik a_kj / d;  a_ik = -a_ik / d;  a_kk = -1 / d,
  // which restores the matrix as it was before the sweep; it returns true
  // and sets k false, or false (nothing done) when k is not in `set`.
  bool Sweep(int pivot, double tol, double initialDiag, MCBitSet& set, bool reverse = false);

  // Generalized inverse by Cholesky factorization in natural order with the
  // relative pivot test against `diag` (an empty span means this matrix's own
  // diagonal; see GetNCheckDiagonal). With S the non-aliased rows,
  // result_SS = (A_SS)^-1 and every other element of `result` is 0, so that
  // A G A = A when the aliased rows of A depend on earlier ones. When given,
  // `nonRedundant` is resized to the order and marks S. Returns |S| (the
  // rank), or -1 when diag has the wrong length (nothing written).
  int CholInverse(std::span<const double> diag, double tol, MCSymMatrix& result,
                  MCBitSet* nonRedundant = nullptr) const;

  // The independent rows of this (positive semi-definite) matrix, found by
  // the same factorization against its own diagonal: `nonRedundant` marks
  // them; returns their number.
  int CholIndNonRed(double tol, MCBitSet& nonRedundant) const;

  // Lower-triangular Cholesky factor F (order x order, F F' = A on the
  // non-aliased rows; aliased rows and columns of F are 0), pivot test
  // against the own diagonal. Returns the rank.
  int LTChol(double tol, MCRectMatrix& factor, MCBitSet* nonRedundant = nullptr) const;

  // Solves the symmetric (possibly indefinite, e.g. KKT) system restricted
  // to the rows in `set`: A_SS x_S = b_S, x = 0 outside S. LU with full
  // pivoting; false when the restricted matrix is singular, the solution is
  // not finite, or lengths do not match (|b| = order).
  bool SolveIndefinite(const MCBitSet& set, std::span<const double> rhs,
                       std::vector<double>& solution) const;

  // Least-squares coefficients from an augmented cross-product matrix
  // [X'WX X'Wz; z'WX z'Wz] of order p + 1: the first p pivots are swept (in
  // order, relative test against their own diagonal); coeffs (length p) are
  // the swept coefficients, 0 for aliased parameters. `nonRedundant`, when
  // given, marks the swept parameters. Returns the rank, or -1 for order < 1.
  int GetRegCoeffs(double tol, std::vector<double>& coeffs,
                   MCBitSet* nonRedundant = nullptr) const;

  // Makes the matrix positive definite when its smallest eigenvalue is below
  // tol times its largest absolute eigenvalue (or not positive): adds the
  // ridge r I that lifts the smallest eigenvalue to that level and rescales
  // rows and columns so that the diagonal is what it was (a correlation
  // matrix stays one: (R + r I) / (1 + r)). `changed` tells whether it did.
  // False, with nothing changed, when an element is not finite or a diagonal
  // element is not positive.
  bool TransformToPositiveDefinite(double tol, bool& changed);

  // The diagonal as the reference for CholInverse's pivot test, with every
  // element that is not positive and finite replaced by checkValue. Each
  // pivot is then judged against the diagonal it started from, which makes
  // the test free of units: scaling a row and its column by c scales its
  // pivot and its reference by c². A replaced row is aliased whatever its
  // reference, since its pivot cannot exceed its own diagonal; the check
  // value only keeps the reference positive. Returns the number replaced.
  int GetNCheckDiagonal(double checkValue, std::vector<double>& diag) const;

  // Off-diagonal elements >= 1 become 1 - tol, those <= -1 become tol - 1
  // (working correlations kept inside (-1, 1)). Returns the number changed.
  int AdjustOffDiagCorr(double tol);

  // Elements with |x| < tol become 0.
  void ZeroOutAllSmall(double tol);
  // Off-diagonal elements that are small relative to their row and column,
  // |a_ij| < tol·√(|a_ii|·|a_jj|) (a correlation below tol for a covariance
  // matrix), become 0: the rounding left by an inversion in place of an
  // exact zero, judged in the matrix's own units.
  void ZeroOutNonDiag(double tol);
  // Rows and columns whose diagonal has |a_ii| < tol become 0. Returns their number.
  int ZeroOutRowsForSmallDiag(double tol);
 private:
  // x with the entries outside the set zeroed (scratch of UpdateXXNonRedun).
  Eigen::VectorXd fvMaskedX;
};
