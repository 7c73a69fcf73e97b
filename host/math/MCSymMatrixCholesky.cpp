// Cholesky factorization with aliasing, and what is built on it: the
// generalized inverse, the set of independent rows and the triangular factor.
#include <cmath>

#include "host/math/MCSymMatrix.h"

namespace {

// Left-looking Cholesky in natural order. Column k of the factor is
//   v = A(k:, k) - F(k:, 0:k) F(k, 0:k)',   d = v(0),
// kept when d > 0, d > tol * reference[k] and d is finite (then
// F(k:, k) = v / sqrt(d)), left zero (aliased) otherwise. Zero columns of
// aliased pivots drop out of later columns by themselves. `lower` is read in
// its lower triangle only. Returns the rank; `kept` marks the kept pivots.
int AliasedCholesky(const Eigen::MatrixXd& lower, const double* reference, double tol,
                    Eigen::MatrixXd& factor, MCBitSet& kept) {
  const Eigen::Index n = lower.rows();
  factor.setZero(n, n);
  kept.Resize(0);
  kept.Resize(static_cast<int>(n));
  int rank = 0;
  Eigen::VectorXd v(n);
  for (Eigen::Index k = 0; k < n; ++k) {
    const Eigen::Index m = n - k;
    v.head(m) = lower.col(k).tail(m);
    if (k > 0) {
      v.head(m).noalias() -= factor.bottomLeftCorner(m, k) * factor.row(k).head(k).transpose();
    }
    const double d = v(0);
    if (!(d > 0.0) || !(d > tol * reference[k]) || !std::isfinite(d)) continue;
    factor.col(k).tail(m) = v.head(m) / std::sqrt(d);
    kept.Set(static_cast<int>(k), true);
    ++rank;
  }
  return rank;
}

std::vector<double> OwnDiagonal(const Eigen::MatrixXd& m) {
  std::vector<double> d(static_cast<std::size_t>(m.rows()));
  for (Eigen::Index i = 0; i < m.rows(); ++i) d[static_cast<std::size_t>(i)] = m(i, i);
  return d;
}

} // namespace

int MCSymMatrix::CholInverse(std::span<const double> diag, double tol, MCSymMatrix& result,
                             MCBitSet* nonRedundant) const {
  const int n = GetNRows();
  std::vector<double> reference;
  if (diag.empty()) {
    reference = OwnDiagonal(fMatrix);
  } else if (static_cast<int>(diag.size()) == n) {
    reference.assign(diag.begin(), diag.end());
  } else {
    return -1;
  }
  Eigen::MatrixXd factor;
  MCBitSet kept;
  const int rank = AliasedCholesky(fMatrix, reference.data(), tol, factor, kept);

  // Inverse of the kept block: with F_SS its triangular factor,
  // (A_SS)^-1 = F_SS^-T F_SS^-1.
  std::vector<int> index;
  kept.InRangeS(0, n, index);
  Eigen::MatrixXd fss(rank, rank);
  for (int a = 0; a < rank; ++a) {
    for (int b = 0; b < rank; ++b) fss(a, b) = factor(index[a], index[b]);
  }
  Eigen::MatrixXd finv = Eigen::MatrixXd::Identity(rank, rank);
  fss.triangularView<Eigen::Lower>().solveInPlace(finv);
  Eigen::MatrixXd gss = Eigen::MatrixXd::Zero(rank, rank);
  gss.selfadjointView<Eigen::Lower>().rankUpdate(finv.transpose());

  Eigen::MatrixXd g = Eigen::MatrixXd::Zero(n, n);
  for (int b = 0; b < rank; ++b) {
    for (int a = b; a < rank; ++a) g(index[a], index[b]) = gss(a, b);
  }
  result.fMatrix.swap(g);
  if (nonRedundant != nullptr) *nonRedundant = kept;
  return rank;
}

int MCSymMatrix::CholIndNonRed(double tol, MCBitSet& nonRedundant) const {
  const std::vector<double> reference = OwnDiagonal(fMatrix);
  Eigen::MatrixXd factor;
  return AliasedCholesky(fMatrix, reference.data(), tol, factor, nonRedundant);
}

int MCSymMatrix::LTChol(double tol, MCRectMatrix& factor, MCBitSet* nonRedundant) const {
  const std::vector<double> reference = OwnDiagonal(fMatrix);
  Eigen::MatrixXd f;
  MCBitSet kept;
  const int rank = AliasedCholesky(fMatrix, reference.data(), tol, f, kept);
  factor.FromDense(f);
  if (nonRedundant != nullptr) *nonRedundant = kept;
  return rank;
}

int MCSymMatrix::GetNCheckDiagonal(double checkValue, std::vector<double>& diag) const {
  GetDiagonal(diag);
  int replaced = 0;
  for (double& d : diag) {
    if (!(d > 0.0) || !std::isfinite(d)) {
      d = checkValue;
      ++replaced;
    }
  }
  return replaced;
}
