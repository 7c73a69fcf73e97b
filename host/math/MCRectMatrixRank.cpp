// Rank reduction of L matrices. The three operations share one kernel:
// project a vector on the span of an orthonormal set (modified Gram-Schmidt,
// applied twice so that the residual is orthogonal to working precision
// even when the vector is nearly dependent) and compare the squared residual
// with tol times the squared norm of the vector.
#include <algorithm>
#include <cmath>

#include "host/math/MCRectMatrix.h"

namespace {

using RowVector = Eigen::RowVectorXd;

// Removes from `v` its components along the rows of `basis` (orthonormal).
void Project(const std::vector<RowVector>& basis, RowVector& v) {
  for (int pass = 0; pass < 2; ++pass) {
    for (const RowVector& q : basis) v -= v.dot(q) * q;
  }
}

// Residual test: true when v (with squared norm `norm2` before projection)
// is independent of the basis, in which case v is normalised.
bool KeepAndNormalise(RowVector& v, double norm2, double tol) {
  const double r2 = v.squaredNorm();
  if (!(norm2 > 0.0) || !(r2 > tol * norm2) || !std::isfinite(r2)) return false;
  v /= std::sqrt(r2);
  return true;
}

} // namespace

int MCRectMatrix::ExtractFullRank(double tol, std::vector<int>& keptRows) {
  keptRows.clear();
  // The columns are brought to a common size first (each divided by its
  // largest magnitude): a row's dependence on the others does not change
  // with the scale of a column, but the residual test against the row's
  // norm would, and the columns of an L matrix carry the units of their
  // parameters (a covariate in other units changes its column by any
  // factor).
  Eigen::MatrixXd equilibrated = fMatrix;
  for (Eigen::Index j = 0; equilibrated.rows() > 0 && j < equilibrated.cols(); ++j) {
    const double largest = equilibrated.col(j).cwiseAbs().maxCoeff();
    if (largest > 0.0 && std::isfinite(largest)) equilibrated.col(j) /= largest;
  }
  std::vector<RowVector> basis;
  for (int i = 0; i < GetNRows(); ++i) {
    RowVector v = equilibrated.row(i);
    const double norm2 = v.squaredNorm();
    Project(basis, v);
    if (KeepAndNormalise(v, norm2, tol)) {
      basis.push_back(std::move(v));
      keptRows.push_back(i);
    }
  }
  if (static_cast<int>(keptRows.size()) != GetNRows()) CopyRows(MCRectMatrix(*this), keptRows);
  return static_cast<int>(keptRows.size());
}

int MCRectMatrix::CheckAddColRedundancies(double tol, MCBitSet& nonRedundantCols) const {
  nonRedundantCols.Resize(GetNCols(), true);
  std::vector<RowVector> basis;
  for (int j = 0; j < GetNCols(); ++j) {
    RowVector v = fMatrix.col(j).transpose();
    const double norm2 = v.squaredNorm();
    Project(basis, v);
    if (KeepAndNormalise(v, norm2, tol)) {
      basis.push_back(std::move(v));
    } else {
      nonRedundantCols.Set(j, false);
    }
  }
  return static_cast<int>(basis.size());
}

int MCRectMatrix::ResidOfOrthProjection(const MCRectMatrix& basisRows, double tol,
                                        std::vector<int>& keptRows) {
  keptRows.clear();
  if (basisRows.GetNRows() > 0 && basisRows.GetNCols() != GetNCols()) return -1;
  // An orthonormal basis of the row space of `basisRows` (its dependent rows
  // are skipped with the same test).
  std::vector<RowVector> basis;
  for (int i = 0; i < basisRows.GetNRows(); ++i) {
    RowVector v = basisRows.fMatrix.row(i);
    const double norm2 = v.squaredNorm();
    Project(basis, v);
    if (KeepAndNormalise(v, norm2, tol)) basis.push_back(std::move(v));
  }
  for (int i = 0; i < GetNRows(); ++i) {
    RowVector v = fMatrix.row(i);
    const double norm2 = v.squaredNorm();
    Project(basis, v);
    const double r2 = v.squaredNorm();
    if (norm2 > 0.0 && r2 > tol * norm2 && std::isfinite(r2)) {
      fMatrix.row(i) = v;
      keptRows.push_back(i);
    }
  }
  if (static_cast<int>(keptRows.size()) != GetNRows()) CopyRows(MCRectMatrix(*this), keptRows);
  return static_cast<int>(keptRows.size());
}

bool MCRectMatrix::ZeroOutPivotRow(int col, double tol, int& pivotRow) {
  pivotRow = -1;
  if (col < 0 || col >= GetNCols()) return false;
  double best = tol;
  for (int i = 0; i < GetNRows(); ++i) {
    const double a = std::fabs(fMatrix(i, col));
    if (a > best) {
      best = a;
      pivotRow = i;
    }
  }
  if (pivotRow < 0) {
    for (int i = 0; i < GetNRows(); ++i) {
      if (std::fabs(fMatrix(i, col)) <= tol) fMatrix(i, col) = 0.0;
    }
    return true;
  }
  const RowVector pivot = fMatrix.row(pivotRow);
  for (int i = 0; i < GetNRows(); ++i) {
    if (i == pivotRow) continue;
    const double a = fMatrix(i, col);
    if (a == 0.0) continue;
    fMatrix.row(i) -= (a / pivot(col)) * pivot;
    fMatrix(i, col) = 0.0;
  }
  RemoveRow(pivotRow);
  return true;
}
