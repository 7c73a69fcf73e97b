// Rank-one accumulation, run once per record in every data pass. The dense
// case is Eigen's own symmetric rank-one update (the level-2 BLAS syr) on the
// lower triangle of the column-major storage; the input span is mapped, not
// copied, so nothing is allocated.
#include <cmath>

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
  // Masked copy: entries outside the set become 0, so that the column
  // updates below add exactly +0 to every element outside the set's block.
  if (fvMaskedX.size() != n) fvMaskedX.resize(n);
  bool finite = true;
  for (int k = 0; k < n; ++k) {
    const double v = nonRedundant.IsIn(k) ? x[static_cast<std::size_t>(k)] : 0.0;
    fvMaskedX(k) = v;
    finite = finite && std::isfinite(v);
  }
  if (!finite) {
    // inf * 0 would put NaN outside the block: element by element instead.
    for (int j = 0; j < n; ++j) {
      if (!nonRedundant.IsIn(j)) continue;
      for (int k = j; k < n; ++k) {
        if (nonRedundant.IsIn(k)) fMatrix(k, j) += w * fvMaskedX(j) * fvMaskedX(k);
      }
    }
    return true;
  }
  for (int j = 0; j < n; ++j) {
    const double a = w * fvMaskedX(j);
    if (a == 0.0) continue;
    fMatrix.col(j).tail(n - j) += a * fvMaskedX.tail(n - j);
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
