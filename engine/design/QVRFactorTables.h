// The factors of the model with their numbers of categories, looked up by
// column index, and the one rule by which a record value becomes a category
// code: truncate(value + 0.5), valid when it lies in 0 … k − 1 (and not
// missing).
#pragma once

#include <cstdint>
#include <vector>

#include "host/math/MCMV.h"

class QVRFactorTables {
 public:
  QVRFactorTables() = default;
  QVRFactorTables(std::vector<int32_t> factorIndices, std::vector<int32_t> factorSizes);

  int32_t GetNFactors() const { return static_cast<int32_t>(fvFactorIndices.size()); }
  int32_t GetFactorIndex(int32_t i) const { return fvFactorIndices[i]; }
  int32_t GetFactorSize(int32_t i) const { return fvFactorSizes[i]; }
  // Position of column varIndex among the factors, or −1.
  int32_t FindFactor(int32_t varIndex) const;
  // Number of categories of column varIndex, or 0 when it is no factor.
  int32_t GetSizeOfVariable(int32_t varIndex) const;
  // Number of category combinations of the given factor columns (the product
  // of their sizes; saturates at INT64_MAX; 1 for an empty list).
  int64_t CountCombinations(const std::vector<int32_t>& varIndices) const;

  // The category code of a record value for a factor with nCategories
  // categories, or −1 when the value is missing or outside 0 … k − 1.
  static int32_t CategoryCode(double value, int32_t nCategories) {
    if (MCMV::IsMissing(value) || !(value > -0.5) || !(value + 0.5 < static_cast<double>(nCategories)))
      return -1;
    return static_cast<int32_t>(value + 0.5);
  }

 private:
  std::vector<int32_t> fvFactorIndices;
  std::vector<int32_t> fvFactorSizes;
};
