// Mixed-radix packing of a sequence of small integer codes into 64-bit
// storage units. Element i takes the values lowerBound … lowerBound +
// nValues[i] − 1; consecutive elements share a unit as long as the product of
// their numbers of values fits in 64 bits, and within a unit the first element
// is the most significant digit. Comparing the unit vectors lexicographically
// therefore orders the sequences lexicographically, which the dictionaries of
// category combinations rely on when they number their entries.
//
// Pack and Unpack do no range checks and allocate nothing: callers validate
// the codes (the design matrix rejects a record whose factor code lies outside
// its factor's categories before it packs anything).
#pragma once

#include "host/math/MCComponentDisplay.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class qvrpackedint {
 public:
  qvrpackedint() = default;
  // nValues[i] ≥ 1 is the number of values of element i. An element with
  // more than 2^63 values cannot occur: category counts are int32.
  explicit qvrpackedint(std::span<const int32_t> nValues, int32_t lowerBound = 0);

  int32_t GetSize() const { return fSize; }
  int32_t GetLowerBound() const { return fLowerBound; }
  int32_t GetNUnits() const { return fNUnits; }
  // The number of distinct packed values of unit u (the product of the numbers
  // of values of its elements).
  uint64_t GetUnitRange(int32_t unit) const { return fvUnitRanges[unit]; }

  // units[0 … GetNUnits() − 1] ← the packed form of values[0 … GetSize() − 1].
  void Pack(const int32_t* values, uint64_t* units) const;
  // The same with values[i] read as allValues[slots[i]] (no gathered copy).
  void PackGathered(const int32_t* allValues, const int32_t* slots, uint64_t* units) const {
    if (fNUnits == 1) {  // the usual case, without a loop to clear the units
      uint64_t unit = 0;
      for (int32_t i = 0; i < fSize; ++i) unit += static_cast<uint64_t>(allValues[slots[i]] - fLowerBound) * fvProducts[i];
      units[0] = unit;
      return;
    }
    for (int32_t u = 0; u < fNUnits; ++u) units[u] = 0;
    for (int32_t i = 0; i < fSize; ++i)
      units[fvUnitIndices[i]] += static_cast<uint64_t>(allValues[slots[i]] - fLowerBound) * fvProducts[i];
  }
  // The inverse of Pack.
  void Unpack(const uint64_t* units, int32_t* values) const;

  void Display(const MCComponentDisplay::DisplayContext& display) const;

 private:
  int32_t fSize = 0;                      // "The sequence size"
  int32_t fLowerBound = 0;                // "The lower bound"
  std::vector<uint64_t> fvNValues;        // "The vector of numbers of different values"
  int32_t fNUnits = 0;                    // "The number of packed storage units"
  std::vector<int32_t> fvUnitIndices;     // "The vector of packed storage unit indices"
  std::vector<uint64_t> fvProducts;       // "The vector of products" (digit weight within its unit)
  std::vector<uint64_t> fvUnitRanges;
};
