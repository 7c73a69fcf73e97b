// Storage of a dense symmetric matrix of order n.
//
// The values live in a full n x n column-major Eigen matrix whose lower
// triangle (row >= column) is authoritative; the strict upper triangle is
// scratch space and never read. Keeping the full square rather than packed
// n(n+1)/2 storage lets the per-record rank-one update run as Eigen's own
// vectorised selfadjointView<Lower>().rankUpdate on contiguous columns, and
// lets the factorizations hand the matrix to Eigen without a copy; the price
// is twice the memory of packed storage, which for parameter counts in the
// hundreds is a few hundred kilobytes. Packed positions (AsVector) are
// computed on demand: position(i, j) = i(i+1)/2 + j for i >= j.
#pragma once

#include <vector>

#include <Eigen/Core>

class MCSymMatrixData {
 public:
  MCSymMatrixData() = default;
  explicit MCSymMatrixData(int n) { SetNRows(n); }

  int GetNRows() const { return static_cast<int>(fMatrix.rows()); }

  // Order n, every element 0.
  void SetNRows(int n);
  // Order n keeping the elements of the common leading block; new ones are 0.
  void Resize(int n);
  // Every element 0; the order is kept.
  void Clear();

  // Element (row, col) in either order; the missing value outside the matrix.
  double GetElem(int row, int col) const;
  // Sets (row, col) and with it (col, row); false outside the matrix.
  bool SetElem(int row, int col, double value);

  // Packed lower-triangle access: position(i, j) = i(i+1)/2 + j, i >= j,
  // i.e. row by row (0,0), (1,0), (1,1), (2,0), ...
  static int Position(int row, int col);
  int GetNElemsAsVector() const { return GetNRows() * (GetNRows() + 1) / 2; }
  double GetElemAt(int position) const;
  bool SetElemAt(int position, double value);
  // The whole lower triangle in packed order.
  std::vector<double> AsVector() const;
  // Fills the matrix from a packed lower triangle; false unless the length is
  // n(n+1)/2 for some n (the order is set from it).
  bool FromVector(const std::vector<double>& packed);

  // The full symmetric matrix as an Eigen matrix (a copy).
  Eigen::MatrixXd ToDense() const;
  // Takes the lower triangle of a square matrix; false when it is not square.
  bool FromDense(const Eigen::MatrixXd& dense);

  // Direct access for the math layer's own kernels and for callers that use
  // Eigen: only the lower triangle is meaningful.
  const Eigen::MatrixXd& LowerStorage() const { return fMatrix; }
  Eigen::MatrixXd& LowerStorage() { return fMatrix; }

 protected:
  bool InRange(int row, int col) const {
    return row >= 0 && col >= 0 && row < GetNRows() && col < GetNRows();
  }
  // Unchecked lower-triangle access.
  double& Ref(int row, int col) { return row >= col ? fMatrix(row, col) : fMatrix(col, row); }
  double At(int row, int col) const { return row >= col ? fMatrix(row, col) : fMatrix(col, row); }

  Eigen::MatrixXd fMatrix;
};
