// The symmetric sweep operator and least-squares coefficients through it.
#include <cmath>

#include "host/math/MCSymMatrix.h"

bool MCSymMatrix::Sweep(int pivot, double tol, double initialDiag, MCBitSet& set, bool reverse) {
  const int n = GetNRows();
  if (pivot < 0 || pivot >= n) return false;
  if (set.Size() < n) set.Resize(n);
  const int k = pivot;
  const double d = fMatrix(k, k);
  if (reverse) {
    if (!set.IsIn(k) || d == 0.0 || !std::isfinite(d)) return false;
  } else if (!(d > 0.0) || !(d > tol * initialDiag) || !std::isfinite(d)) {
    set.Set(k, false);
    return false;
  }
  // Column k with its own entry zeroed: the rank-one update a_ij -= c_i c_j / d
  // then leaves row and column k alone, and they are rewritten below.
  Eigen::VectorXd c(n);
  for (int i = 0; i < n; ++i) c(i) = At(i, k);
  c(k) = 0.0;
  fMatrix.selfadjointView<Eigen::Lower>().rankUpdate(c, -1.0 / d);
  const double scale = reverse ? -1.0 / d : 1.0 / d;
  for (int i = 0; i < n; ++i) {
    if (i != k) Ref(i, k) = c(i) * scale;
  }
  fMatrix(k, k) = -1.0 / d;
  set.Set(k, !reverse);
  return true;
}

int MCSymMatrix::GetRegCoeffs(double tol, std::vector<double>& coeffs,
                              MCBitSet* nonRedundant) const {
  const int p = GetNRows() - 1;
  if (p < 0) return -1;
  MCSymMatrix work(*this);
  MCBitSet swept(p + 1);
  int rank = 0;
  for (int k = 0; k < p; ++k) {
    if (work.Sweep(k, tol, fMatrix(k, k), swept)) ++rank;
  }
  coeffs.assign(static_cast<std::size_t>(p), 0.0);
  for (int k = 0; k < p; ++k) {
    if (swept.IsIn(k)) coeffs[static_cast<std::size_t>(k)] = work.At(k, p);
  }
  if (nonRedundant != nullptr) *nonRedundant = swept.GetSubset(0, p);
  return rank;
}
