/*
 * Implements the out-of-line parts of compact rows and cross-product sums: filtering a sparse row
 * through a compact set, sizing, zeroing and adding chunk matrices, and turning the accumulated
 * lower triangle into a full matrix or a symmetric matrix.
 */
#include "engine/passes/QVRCrossProducts.h"

#include <algorithm>

#include "engine/passes/QVRLikelihoodSums.h"
#include "host/math/MCSymMatrix.h"

void QVRCompactRow::GatherSubset(const QVRSparseRow& row, const QVRCompactSet& set) {
  int32_t n = 0;
  const int32_t nNonZero = row.fNNonZero;
  for (int32_t i = 0; i < nNonZero; ++i) {
    const int32_t c = set.GetCompact(row.fvPositions[i]);
    // Positions the set does not hold have compact index −1 and are dropped, so fN can be smaller
    // than the row's count.
    if (c < 0) continue;
    fvIndex[n] = c;
    fvValue[n] = row.fvValues[i];
    ++n;
  }
  fN = n;
}

void QVRCrossProducts::Reset(int32_t m) {
  fM = m;
  fvValues.resize(static_cast<size_t>(m) * static_cast<size_t>(m));
  Clear();
}

void QVRCrossProducts::Clear() { std::fill(fvValues.begin(), fvValues.end(), 0.0); }

void QVRCrossProducts::Combine(const QVRCrossProducts& other) {
  const double* o = other.fvValues.data();
  double* v = fvValues.data();
  // Adds the whole buffer entry by entry, so both must have the same m.
  for (size_t i = 0; i < fvValues.size(); ++i) v[i] += o[i];
}

double* QVRCrossProducts::Symmetrize() {
  const size_t m = static_cast<size_t>(fM);
  for (size_t k = 0; k < m; ++k)
    for (size_t i = k + 1; i < m; ++i) fvValues[i * m + k] = fvValues[k * m + i];
  return fvValues.data();
}

void QVRCrossProducts::ToSymMatrix(MCSymMatrix& result) const {
  const size_t m = static_cast<size_t>(fM);
  result.SetNRows(fM);
  for (size_t k = 0; k < m; ++k)
    for (size_t i = k; i < m; ++i)
      result.SetElem(static_cast<int>(i), static_cast<int>(k), fvValues[k * m + i]);
}
