/*
 * Builds and applies the linear map A between transformed coefficients and accumulation
 * coordinates. Build records the base positions and, for each factor parameter, the pair 1/s and
 * the signed centre term. ToAccumulation then turns β̃ into ψ, and ApplyTransposed and
 * ApplyCongruence carry a pass's vector and matrix back. Those two take their first fvBase.size()
 * compact entries as the base, so the position list must come from ExtendWithBase or WithBase. An
 * empty scaled list makes both a no-op.
 */
#include "engine/passes/QVRAccumulationMap.h"

#include <algorithm>

#include "engine/design/QVRDesignMatrix.h"

// Both lists are cleared first, so without the transformation the map is the identity with only
// the parameter count set.
void QVRAccumulationMap::Build(const QVRDesignMatrix& designMatrix) {
  fParamSize = designMatrix.GetParamSize();
  fvBase.clear();
  fvScaled.clear();
  if (!designMatrix.IsTransformed()) return;
  const bool multinomial = designMatrix.IsMultinomial();
  if (multinomial) {
    // One base position per threshold: 3 thresholds give base positions {0, 1, 2}.
    for (int32_t t = 0; t < designMatrix.GetNThresholds(); ++t) fvBase.push_back(t);
  } else if (designMatrix.HasIntercept()) {
    fvBase.push_back(0);
  }
  const double sign = multinomial ? 1.0 : -1.0;
  for (int32_t e = 0; e < designMatrix.GetNEffects(); ++e) {
    const QVRDesignMatrixEffect& effect = designMatrix.GetEffect(e);
    // Effects without factors are skipped, so their columns keep A's identity column.
    if (effect.GetNFactors() == 0) continue;
    const int32_t start = designMatrix.GetEffectParamStart(e);
    for (int32_t i = 0; i < effect.GetSize(); ++i) {
      const int32_t j = start + i;
      const double s = designMatrix.GetScale(j);
      // With no base position the centre term is 0 and A is diagonal; with an intercept, c_j = 2
      // and s_j = 4 give fA = 0.25 and fB = −0.5.
      const double b = fvBase.empty() ? 0.0 : sign * designMatrix.GetCenter(j) / s;
      fvScaled.push_back({j, 1.0 / s, b});
    }
  }
  // With no factor parameter the map is the identity, and dropping the base keeps ExtendWithBase
  // from adding positions to it.
  if (fvScaled.empty()) fvBase.clear();
}

void QVRAccumulationMap::ToAccumulation(const double* transformed, double* accumulation) const {
  // The copy sets every identity entry; only entries of S and the base entries are overwritten
  // below.
  std::copy(transformed, transformed + fParamSize, accumulation);
  double shift = 0.0;
  for (const Scaled& s : fvScaled) {
    accumulation[s.fParam] = s.fA * transformed[s.fParam];
    // shift is the base row of A applied to β̃: fB = −0.5 and β̃_j = 2 add −1 to every base entry.
    shift += s.fB * transformed[s.fParam];
  }
  for (const int32_t b : fvBase) accumulation[b] = transformed[b] + shift;
}

void QVRAccumulationMap::ExtendWithBase(std::vector<int32_t>& positions) const {
  if (fvBase.empty()) return;
  for (const int32_t b : fvBase) {
    // lower_bound needs positions sorted; inserting at its iterator keeps them sorted, and a base
    // position already present is not added twice.
    const auto at = std::lower_bound(positions.begin(), positions.end(), b);
    if (at == positions.end() || *at != b) positions.insert(at, b);
  }
}

std::vector<int32_t> QVRAccumulationMap::WithBase(const std::vector<int32_t>& kept, std::vector<char>& isKept) const {
  std::vector<int32_t> positions = kept;
  ExtendWithBase(positions);
  isKept.assign(positions.size(), 0);
  // Both lists increase, so k advances through kept as each of its entries is met; inserted base
  // positions stay 0.
  for (size_t i = 0, k = 0; i < positions.size(); ++i) {
    if (k < kept.size() && kept[k] == positions[i]) {
      isKept[i] = 1;
      ++k;
    }
  }
  return positions;
}

void QVRAccumulationMap::ApplyTransposed(const std::vector<int32_t>& positions, double* v) const {
  if (IsIdentity()) return;
  const size_t nBase = fvBase.size();
  double baseSum = 0.0;
  // The base entries lead v, and their sum is the Σ_b term that Aᵀ adds to each scaled entry; the
  // base entries themselves keep their value.
  for (size_t k = 0; k < nBase; ++k) baseSum += v[k];
  size_t i = 0;
  for (const Scaled& s : fvScaled) {
    while (i < positions.size() && positions[i] < s.fParam) ++i;
    if (i == positions.size()) break;
    if (positions[i] == s.fParam) v[i] = s.fA * v[i] + s.fB * baseSum;
  }
}

void QVRAccumulationMap::ApplyCongruence(const std::vector<int32_t>& positions, double* h) const {
  if (IsIdentity()) return;
  const size_t m = positions.size();
  const size_t nBase = fvBase.size();
  // The compact index of every member of S in the subset.
  auto forEachScaled = [&](auto&& apply) {
    size_t i = 0;
    for (const Scaled& s : fvScaled) {
      while (i < m && positions[i] < s.fParam) ++i;
      if (i == m) break;
      if (positions[i] == s.fParam) apply(i, s);
    }
  };
  // HA: column j ← a_j·column j + b_j·Σ_b column b (the base columns are
  // not in S and stay as they are).
  std::vector<double> baseSum(m, 0.0);
  // h is column-major: h[k·m + r] is row r of base column k, summed before any scaled column
  // changes.
  for (size_t k = 0; k < nBase; ++k)
    for (size_t r = 0; r < m; ++r) baseSum[r] += h[k * m + r];
  forEachScaled([&](size_t i, const Scaled& s) {
    double* column = h + i * m;
    for (size_t r = 0; r < m; ++r) column[r] = s.fA * column[r] + s.fB * baseSum[r];
  });
  // Aᵀ(HA): the same on the rows.
  std::fill(baseSum.begin(), baseSum.end(), 0.0);
  // The base-row sums are taken again from HA, reading h[c·m + k] for each column c.
  for (size_t k = 0; k < nBase; ++k)
    for (size_t c = 0; c < m; ++c) baseSum[c] += h[c * m + k];
  forEachScaled([&](size_t i, const Scaled& s) {
    for (size_t c = 0; c < m; ++c) h[c * m + i] = s.fA * h[c * m + i] + s.fB * baseSum[c];
  });
}
