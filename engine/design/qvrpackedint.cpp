/*
 * The constructor fixes the layout once. It clamps each element's count of values to at least 1,
 * greedily groups consecutive elements into 64-bit units, and gives each element a digit weight
 * within its unit. Pack and Unpack then only multiply, add, divide and take remainders with those
 * weights.
 */
#include "engine/design/qvrpackedint.h"

#include <limits>

qvrpackedint::qvrpackedint(std::span<const int32_t> nValues, int32_t lowerBound)
    : fSize(static_cast<int32_t>(nValues.size())), fLowerBound(lowerBound) {
  fvNValues.reserve(nValues.size());
  for (const int32_t n : nValues) fvNValues.push_back(n < 1 ? 1u : static_cast<uint64_t>(n));
  fvUnitIndices.assign(nValues.size(), 0);
  fvProducts.assign(nValues.size(), 1);

  // Greedy grouping: an element joins the current unit while the unit's range
  // times its number of values stays representable.
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  uint64_t range = 1;
  int32_t unit = 0;
  for (int32_t i = 0; i < fSize; ++i) {
    const uint64_t n = fvNValues[i];
    // A new unit starts when range × n would exceed 2^64 − 1; the first element always joins unit
    // 0, and counts {3, 4} share one unit with range 12.
    if (i > 0 && range > kMax / n) {
      fvUnitRanges.push_back(range);
      ++unit;
      range = 1;
    }
    range *= n;
    fvUnitIndices[i] = unit;
  }
  fvUnitRanges.push_back(range);
  // An empty sequence still has one unit, which Pack sets to 0.
  fNUnits = fSize == 0 ? 1 : unit + 1;

  // Digit weights: the last element of a unit has weight 1.
  uint64_t weight = 1;
  for (int32_t i = fSize - 1; i >= 0; --i) {
    // Weights restart at 1 on each unit's last element: counts {3, 4} in one unit give weights {4,
    // 1}, so values {2, 1} pack to 2·4 + 1 = 9.
    if (i == fSize - 1 || fvUnitIndices[i] != fvUnitIndices[i + 1]) weight = 1;
    fvProducts[i] = weight;
    weight *= fvNValues[i];
  }
}

void qvrpackedint::Pack(const int32_t* values, uint64_t* units) const {
  for (int32_t u = 0; u < fNUnits; ++u) units[u] = 0;
  for (int32_t i = 0; i < fSize; ++i)
    units[fvUnitIndices[i]] += static_cast<uint64_t>(values[i] - fLowerBound) * fvProducts[i];
}

void qvrpackedint::Unpack(const uint64_t* units, int32_t* values) const {
  for (int32_t i = 0; i < fSize; ++i) {
    // Divides by the digit weight, then reduces modulo the element's count: 9 / 4 % 3 = 2 and 9 /
    // 1 % 4 = 1 recover {2, 1}.
    const uint64_t digit = (units[fvUnitIndices[i]] / fvProducts[i]) % fvNValues[i];
    values[i] = static_cast<int32_t>(digit) + fLowerBound;
  }
}
