/*
 * Builds one weighted and one unweighted count vector per factor, each sized to that factor's
 * number of categories, plus optional response-category counts, and fills them one record at a
 * time through Add.
 */
#include "engine/design/QVRFactorCounts.h"

#include <cstddef>
#include <utility>

QVRFactorCounts::QVRFactorCounts(std::vector<int32_t> factorIndices, const std::vector<int32_t>& factorSizes,
                                 int32_t nDepCats)
    : fvFactorIndices(std::move(factorIndices)) {
  fvvWeighted.reserve(fvFactorIndices.size());
  fvvUnweighted.reserve(fvFactorIndices.size());
  for (size_t i = 0; i < fvFactorIndices.size(); ++i) {
    // A factor with no size given, or with a size of zero or less, gets empty count vectors.
    const size_t size = i < factorSizes.size() && factorSizes[i] > 0 ? static_cast<size_t>(factorSizes[i]) : 0;
    fvvWeighted.emplace_back(size, 0.0);
    fvvUnweighted.emplace_back(size, 0.0);
  }
  if (nDepCats > 0) {
    fvDepWeighted.assign(static_cast<size_t>(nDepCats), 0.0);
    fvDepUnweighted.assign(static_cast<size_t>(nDepCats), 0.0);
  }
}

void QVRFactorCounts::Add(const int32_t* codes, int32_t depCategory, double weight) {
  for (size_t i = 0; i < fvFactorIndices.size(); ++i) {
    // codes must hold one code per factor, in list order; they are used as indices without range
    // checks here.
    const int32_t code = codes[i];
    fvvWeighted[i][code] += weight;
    fvvUnweighted[i][code] += 1.0;
  }
  // A depCategory of −1 or out of range, or any category when nDepCats was 0 (empty vectors),
  // leaves the response counts unchanged.
  if (depCategory >= 0 && static_cast<size_t>(depCategory) < fvDepWeighted.size()) {
    fvDepWeighted[depCategory] += weight;
    fvDepUnweighted[depCategory] += 1.0;
  }
}

// Linear search that returns the first position when a column is listed twice.
int32_t QVRFactorCounts::FindFactor(int32_t varIndex) const {
  for (size_t i = 0; i < fvFactorIndices.size(); ++i)
    if (fvFactorIndices[i] == varIndex) return static_cast<int32_t>(i);
  return -1;
}
