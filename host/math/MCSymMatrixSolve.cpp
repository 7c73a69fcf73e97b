// Indefinite solves and the positive-definite repair of working matrices.
#include <cmath>

#include <Eigen/Eigenvalues>
#include <Eigen/LU>

#include "host/math/MCSymMatrix.h"

bool MCSymMatrix::SolveIndefinite(const MCBitSet& set, std::span<const double> rhs,
                                  std::vector<double>& solution) const {
  const int n = GetNRows();
  if (static_cast<int>(rhs.size()) != n) return false;
  std::vector<int> index;
  set.InRangeS(0, n, index);
  const int m = static_cast<int>(index.size());
  Eigen::MatrixXd a(m, m);
  Eigen::VectorXd b(m);
  for (int i = 0; i < m; ++i) {
    b(i) = rhs[static_cast<std::size_t>(index[i])];
    for (int j = 0; j < m; ++j) a(i, j) = At(index[i], index[j]);
  }
  if (!a.allFinite() || !b.allFinite()) return false;
  // Full pivoting copes with the zero diagonal block of a KKT matrix; its
  // rank test (threshold: size times machine epsilon relative to the largest
  // pivot) decides singularity.
  const Eigen::FullPivLU<Eigen::MatrixXd> lu(a);
  if (!lu.isInvertible()) return false;
  const Eigen::VectorXd x = lu.solve(b);
  if (!x.allFinite()) return false;
  solution.assign(static_cast<std::size_t>(n), 0.0);
  for (int i = 0; i < m; ++i) solution[static_cast<std::size_t>(index[i])] = x(i);
  return true;
}

bool MCSymMatrix::TransformToPositiveDefinite(double tol, bool& changed) {
  changed = false;
  const int n = GetNRows();
  if (n == 0) return true;
  const Eigen::MatrixXd dense = ToDense();
  if (!dense.allFinite() || (dense.diagonal().array() <= 0.0).any()) return false;
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(dense, Eigen::EigenvaluesOnly);
  if (eigen.info() != Eigen::Success) return false;
  const double lmin = eigen.eigenvalues()(0);
  const double lmax = eigen.eigenvalues()(n - 1);
  if (lmin > 0.0 && lmin >= tol * std::fmax(std::fabs(lmin), std::fabs(lmax))) return true;
  // Ridge r with (lmin + r) = tol (lmax + r); lmax > 0 because the trace is.
  const double r = (tol * lmax - lmin) / (1.0 - tol);
  const Eigen::VectorXd d = dense.diagonal();
  const Eigen::VectorXd s = (d.array() / (d.array() + r)).sqrt();
  Eigen::MatrixXd ridged = dense;
  ridged.diagonal().array() += r;
  fMatrix = s.asDiagonal() * ridged * s.asDiagonal();
  fMatrix.diagonal() = d;  // exact, not rounded through the scaling
  changed = true;
  return true;
}
