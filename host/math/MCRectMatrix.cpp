/*
 * Implements MCRectMatrix's checked operations on its row-major storage. Each check comes before
 * fMatrix changes, so a false return leaves the matrix as it was. Operations that reshape the
 * matrix or produce a result build it in a separate Storage and then swap or assign it in, so an
 * operand may be the object being written.
 */
#include "host/math/MCRectMatrix.h"

#include <cmath>

namespace {

// Wraps a span as a read-only Eigen vector without a copy.
Eigen::Map<const Eigen::VectorXd> AsEigen(std::span<const double> v) {
  return {v.data(), static_cast<Eigen::Index>(v.size())};
}

} // namespace

bool MCRectMatrix::AddRow(std::span<const double> values) {
  const int n = static_cast<int>(values.size());
  // A 0 x 0 matrix takes its width from the first row, so 3 values make it 1 x 3. A 0 x k matrix,
  // such as one whose rows were all removed, keeps k.
  if (GetNRows() == 0 && GetNCols() == 0) {
    fMatrix.resize(0, n);
  } else if (n != GetNCols()) {
    return false;
  }
  fMatrix.conservativeResize(GetNRows() + 1, Eigen::NoChange);
  fMatrix.row(GetNRows() - 1) = AsEigen(values).transpose();
  return true;
}

bool MCRectMatrix::AddColumn(std::span<const double> values) {
  const int n = static_cast<int>(values.size());
  if (GetNRows() == 0 && GetNCols() == 0) {
    fMatrix.resize(n, 0);
  } else if (n != GetNRows()) {
    return false;
  }
  fMatrix.conservativeResize(Eigen::NoChange, GetNCols() + 1);
  fMatrix.col(GetNCols() - 1) = AsEigen(values);
  return true;
}

bool MCRectMatrix::RemoveRow(int row) {
  if (row < 0 || row >= GetNRows()) return false;
  const int below = GetNRows() - row - 1;
  // The rows below move up one place; source and destination overlap, hence eval(). With 5 rows
  // and row = 1, rows 2..4 move to 1..3 and the last row is dropped.
  if (below > 0) fMatrix.middleRows(row, below) = fMatrix.bottomRows(below).eval();
  fMatrix.conservativeResize(GetNRows() - 1, Eigen::NoChange);
  return true;
}

bool MCRectMatrix::CopyColToVec(int col, std::vector<double>& values) const {
  if (col < 0 || col >= GetNCols()) return false;
  values.resize(static_cast<std::size_t>(GetNRows()));
  for (int i = 0; i < GetNRows(); ++i) values[static_cast<std::size_t>(i)] = fMatrix(i, col);
  return true;
}

bool MCRectMatrix::CopyColToRow(int col, MCRectMatrix& dest, int destRow) const {
  if (col < 0 || col >= GetNCols() || destRow < 0 || destRow >= dest.GetNRows() ||
      dest.GetNCols() != GetNRows()) {
    return false;
  }
  dest.fMatrix.row(destRow) = fMatrix.col(col).transpose();
  return true;
}

bool MCRectMatrix::CopyRows(const MCRectMatrix& source, std::span<const int> rows) {
  // All indices are checked first. Repeated indices repeat rows, and an empty list leaves 0 rows
  // with source's column count.
  for (const int r : rows) {
    if (r < 0 || r >= source.GetNRows()) return false;
  }
  Storage picked(static_cast<Eigen::Index>(rows.size()), source.GetNCols());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    picked.row(static_cast<Eigen::Index>(i)) = source.fMatrix.row(rows[i]);
  }
  fMatrix.swap(picked);
  return true;
}

bool MCRectMatrix::ShiftColumns(int n, int at) {
  if (n < 0 || at < 0 || at > GetNCols()) return false;
  // Example: 2 x 3 with n = 2, at = 1 becomes 2 x 5. Column 0 stays, old columns 1 and 2 move to 3
  // and 4, and the new columns 1 and 2 are 0.
  Storage wider = Storage::Zero(GetNRows(), GetNCols() + n);
  wider.leftCols(at) = fMatrix.leftCols(at);
  wider.rightCols(GetNCols() - at) = fMatrix.rightCols(GetNCols() - at);
  fMatrix.swap(wider);
  return true;
}

void MCRectMatrix::Transpose() {
  Storage t = fMatrix.transpose();
  fMatrix.swap(t);
}

bool MCRectMatrix::ComputeRV(std::span<const double> v, std::vector<double>& result) const {
  if (static_cast<int>(v.size()) != GetNCols()) return false;
  const Eigen::VectorXd product = fMatrix * AsEigen(v);
  result.assign(product.data(), product.data() + product.size());
  return true;
}

bool MCRectMatrix::ComputeVR(std::span<const double> v, std::vector<double>& result) const {
  if (static_cast<int>(v.size()) != GetNRows()) return false;
  const Eigen::VectorXd product = fMatrix.transpose() * AsEigen(v);
  result.assign(product.data(), product.data() + product.size());
  return true;
}

bool MCRectMatrix::ComputeMatrixProduct(const MCRectMatrix& other, MCRectMatrix& result) const {
  if (GetNCols() != other.GetNRows()) return false;
  Storage product = fMatrix * other.fMatrix;
  result.fMatrix.swap(product);
  return true;
}

bool MCRectMatrix::ComputeProductMatrixTrans(const MCRectMatrix& other,
                                             MCRectMatrix& result) const {
  if (GetNCols() != other.GetNCols()) return false;
  Storage product = fMatrix * other.fMatrix.transpose();
  result.fMatrix.swap(product);
  return true;
}

bool MCRectMatrix::ColScale(std::span<const double> factors) {
  if (static_cast<int>(factors.size()) != GetNCols()) return false;
  // Multiplying on the right by diag(factors) scales each column; RowScale multiplies on the left
  // to scale each row.
  fMatrix = fMatrix * AsEigen(factors).asDiagonal();
  return true;
}

bool MCRectMatrix::RowScale(std::span<const double> factors) {
  if (static_cast<int>(factors.size()) != GetNRows()) return false;
  fMatrix = AsEigen(factors).asDiagonal() * fMatrix;
  return true;
}

void MCRectMatrix::ColClean(double tol) {
  // The test is strict < here and <= in CheckForOnes; a NaN fails both tests and is kept.
  fMatrix = (fMatrix.array().abs() < tol).select(0.0, fMatrix);
}

void MCRectMatrix::CheckForOnes(double tol) {
  fMatrix = ((fMatrix.array() - 1.0).abs() <= tol).select(1.0, fMatrix);
  fMatrix = ((fMatrix.array() + 1.0).abs() <= tol).select(-1.0, fMatrix);
}

bool MCRectMatrix::IsRowZero(int row, double tol) const {
  if (row < 0 || row >= GetNRows()) return false;
  for (const double x : GetRow(row)) {
    // The test is negated so that a NaN counts as nonzero; a row of zero width counts as zero.
    if (!(std::fabs(x) <= tol)) return false;
  }
  return true;
}

bool MCRectMatrix::IsRowZeroButOne(int row, int& position, double tol) const {
  if (row < 0 || row >= GetNRows()) return false;
  int found = -1;
  for (int j = 0; j < GetNCols(); ++j) {
    if (std::fabs(fMatrix(row, j)) <= tol) continue;
    // A second element above tol ends the scan with false; position is written only on success.
    if (found >= 0) return false;
    found = j;
  }
  if (found < 0) return false;
  position = found;
  return true;
}

int MCRectMatrix::IsERowMultipleOfAnother(int row, double tol, double* factor) const {
  if (row < 0 || row >= GetNRows()) return -1;
  const auto x = fMatrix.row(row);
  const double xx = x.squaredNorm();
  if (xx == 0.0) return -1;
  for (int r = 0; r < row; ++r) {
    const auto y = fMatrix.row(r);
    const double yy = y.squaredNorm();
    if (yy == 0.0) continue;
    // c is the least-squares coefficient of x on y, x·y / |y|², and x is a multiple when |x − c y|
    // <= tol |x|. Example: x = (2, 4), y = (1, 2) gives c = 10 / 5 = 2 and residual 0, so r is
    // returned with factor 2.
    const double c = x.dot(y) / yy;
    if (c == 0.0) continue;
    if ((x - c * y).norm() <= tol * std::sqrt(xx)) {
      if (factor != nullptr) *factor = c;
      return r;
    }
  }
  return -1;
}
