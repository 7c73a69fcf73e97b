/*
 * Holds the factor columns and their category counts in parallel vectors, answers size lookups by
 * column, and multiplies sizes into a combination count that saturates.
 */
#include "engine/design/QVRFactorTables.h"

#include <cstddef>
#include <limits>
#include <utility>

QVRFactorTables::QVRFactorTables(std::vector<int32_t> factorIndices, std::vector<int32_t> factorSizes)
    : fvFactorIndices(std::move(factorIndices)), fvFactorSizes(std::move(factorSizes)) {
  // Pads missing sizes with 0, or drops extra ones, so both vectors have equal length; a padded
  // factor then counts as having no categories.
  fvFactorSizes.resize(fvFactorIndices.size(), 0);
}

int32_t QVRFactorTables::FindFactor(int32_t varIndex) const {
  for (size_t i = 0; i < fvFactorIndices.size(); ++i)
    if (fvFactorIndices[i] == varIndex) return static_cast<int32_t>(i);
  return -1;
}

int32_t QVRFactorTables::GetSizeOfVariable(int32_t varIndex) const {
  const int32_t i = FindFactor(varIndex);
  return i < 0 ? 0 : fvFactorSizes[i];
}

int64_t QVRFactorTables::CountCombinations(const std::vector<int32_t>& varIndices) const {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  int64_t count = 1;
  for (const int32_t var : varIndices) {
    const int64_t size = GetSizeOfVariable(var);
    // Any listed column that is no factor, or has size 0, gives zero combinations; for example,
    // sizes {3, 0} give 0.
    if (size <= 0) return 0;
    // The check runs before the multiplication so the product never overflows; for example, count
    // 2^62 and size 4 return INT64_MAX.
    if (count > kMax / size) return kMax;
    count *= size;
  }
  return count;
}
