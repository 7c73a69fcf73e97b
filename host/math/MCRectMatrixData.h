// Storage of a dense rows x columns matrix of doubles: a row-major Eigen
// matrix, so that a row (a contrast, a row of an L matrix) is one contiguous
// span.
#pragma once

#include <span>
#include <vector>

#include <Eigen/Core>

class MCRectMatrixData {
 public:
  using Storage = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

  MCRectMatrixData() = default;
  MCRectMatrixData(int nRows, int nCols) { SetNRowsCols(nRows, nCols); }

  int GetNRows() const { return static_cast<int>(fMatrix.rows()); }
  int GetNCols() const { return static_cast<int>(fMatrix.cols()); }

  // Shape nRows x nCols, every element 0.
  void SetNRowsCols(int nRows, int nCols);
  // Shape nRows x nCols keeping the common leading block; new elements 0.
  void Resize(int nRows, int nCols);
  // Every element 0; the shape is kept.
  void Clear();

  // The missing value outside the matrix.
  double GetElem(int row, int col) const;
  // False outside the matrix.
  bool SetElem(int row, int col, double value);

  // The row as a span (empty outside the matrix); valid until the shape changes.
  std::span<const double> GetRow(int row) const;
  std::span<double> GetRow(int row);
  // Copies the row into `values`; false outside the matrix.
  bool GetRow(int row, std::vector<double>& values) const;

  Eigen::MatrixXd ToDense() const { return fMatrix; }
  void FromDense(const Eigen::MatrixXd& dense) { fMatrix = dense; }
  const Storage& GetStorage() const { return fMatrix; }
  Storage& GetStorage() { return fMatrix; }

 protected:
  Storage fMatrix;
};
