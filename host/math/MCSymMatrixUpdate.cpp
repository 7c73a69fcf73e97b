// Rank-one accumulation, run once per record in every data pass. The dense
// case is Eigen's own symmetric rank-one update (the level-2 BLAS syr) on the
// lower triangle of the column-major storage; the input span is mapped, not
// copied, so nothing is allocated.
#include "host/math/MCSymMatrix.h"

namespace {

Eigen::Map<const Eigen::VectorXd> AsEigen(std::span<const double> v) {
  return {v.data(), static_cast<Eigen::Index>(v.size())};
}

} // namespace

bool MCSymMatrix::UpdateXX(std::span<const double> x, double w) {
  if (!(w >= 0.0)) return false;
  return UpdateXXPosNegW(x, w);
}

bool MCSymMatrix::UpdateXXPosNegW(std::span<const double> x, double w) {
  if (static_cast<int>(x.size()) != GetNRows()) return false;
  fMatrix.selfadjointView<Eigen::Lower>().rankUpdate(AsEigen(x), w);
  return true;
}

bool MCSymMatrix::UpdateXXNonRedun(std::span<const double> x, double w,
                                   const MCBitSet& nonRedundant) {
  const int n = GetNRows();
  if (static_cast<int>(x.size()) != n) return false;
  // Column j of the lower triangle, rows k >= j, both in the set. Zero
  // entries of x (most entries of a design row with factors) are skipped.
  for (int j = nonRedundant.NextIn(0); j >= 0 && j < n; j = nonRedundant.NextIn(j + 1)) {
    const double a = w * x[static_cast<std::size_t>(j)];
    if (a == 0.0) continue;
    double* column = fMatrix.col(j).data();
    for (int k = j; k >= 0 && k < n; k = nonRedundant.NextIn(k + 1)) {
      column[k] += a * x[static_cast<std::size_t>(k)];
    }
  }
  return true;
}

bool MCSymMatrix::UpdateXXSparse(std::span<const int> positions, std::span<const double> values,
                                 double w) {
  const int n = GetNRows();
  if (positions.size() != values.size()) return false;
  for (const int p : positions) {
    if (p < 0 || p >= n) return false;
  }
  for (std::size_t a = 0; a < positions.size(); ++a) {
    const double wa = w * values[a];
    for (std::size_t b = 0; b <= a; ++b) Ref(positions[a], positions[b]) += wa * values[b];
  }
  return true;
}
