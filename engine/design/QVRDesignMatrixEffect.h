// One model effect as the design matrix sees it: which columns of a record
// form it and where its parameters sit.
//
// An effect is a product of factors and covariates. Its parameter positions
// are the category combinations of its factors that occur in the data,
// numbered in lexicographic order of the category codes (factors in effect
// order) from Start; a covariate-only effect has one position. The value at
// the position of a record's combination is the product over the distinct
// covariates of value^multiplicity (x*x has multiplicity 2), 1 for a pure
// factor effect; all other positions of the effect are 0.
//
// For the data transformation each position keeps weighted moments of the
// nonzero values it receives (weight = frequency weight); together with the
// total weight they give the mean and standard deviation of the whole column,
// zeros included, without a second pass.
#pragma once

#include "host/math/MCComponentDisplay.h"

#include <cstdint>
#include <vector>

#include "engine/design/QVRDataStats.h"
#include "engine/design/QVRDictionary.h"
#include "engine/design/qvrpackedint.h"
#include "host/math/MCRecord.h"

namespace QVR {
class QVRModelEffect;
}

class QVRDesignMatrixEffect {
 public:
  // factorSlots[i] is the position of the effect's i-th factor in the design
  // matrix's list of factor codes; factorSizes[i] its number of categories.
  QVRDesignMatrixEffect(const QVR::QVRModelEffect& effect, std::vector<int32_t> factorSlots,
                        const std::vector<int32_t>& factorSizes);

  const std::vector<int32_t>& GetFactors() const { return fvFactors; }          // "Factors"
  const std::vector<int32_t>& GetCovariates() const { return fvCovariates; }    // "Covariates"
  const std::vector<int32_t>& GetMultiplicities() const { return fvMultiplicities; }  // "Multiplicities"
  const std::vector<int32_t>& GetNestingLevels() const { return fvNestingLevels; }
  int32_t GetStart() const { return fStart; }                                   // "Start"
  int32_t GetSize() const { return fSize; }                                     // "Size"
  int32_t GetNFactors() const { return static_cast<int32_t>(fvFactors.size()); }
  const QVRDictionary& GetDictionary() const { return fDictionary; }
  // Category codes (effect order) of position i of the effect (0 … size − 1).
  void GetCategories(int32_t i, std::vector<int32_t>& codes) const;
  // True when every combination of the effect's factor categories occurs.
  bool IsComplete() const;

  // The product of the covariate powers of a record, or the missing value
  // when a power or product overflows. The record must hold the columns.
  // A factor effect's value is 1 and a single covariate's its value, read
  // here without the general loop.
  double ComputeValue(MCCommon::RecordView record) const {
    if (fvCovariates.empty()) return 1.0;
    if (fvCovariates.size() == 1 && fvMultiplicities[0] == 1) return record[fvCovariates[0]];
    return ComputeProduct(record);
  }
  // Position (0 … size − 1) of the record's combination, −1 when the
  // combination was not seen in the first pass. allCodes are the design
  // matrix's factor codes of the record.
  int32_t FindPosition(const int32_t* allCodes) const {
    uint64_t key[kMaxInlineWords];
    if (fNKeyWords > kMaxInlineWords) return FindPositionLong(allCodes);
    fPacker.PackGathered(allCodes, fvSlots.data(), key);
    return fDictionary.Find(key);
  }
  // The same with the packed key built in `key` (GetNKeyWords() words of the
  // caller's scratch): safe to call from several threads at once.
  int32_t FindPosition(const int32_t* allCodes, uint64_t* key) const {
    fPacker.PackGathered(allCodes, fvSlots.data(), key);
    return fDictionary.Find(key);
  }
  int32_t GetNKeyWords() const { return fNKeyWords; }

  // First pass: registers the record's combination and, when transforming,
  // adds its value with weight w to the column moments. Returns the entry.
  void AddRecord(const int32_t* allCodes, double value, double w, bool transform);
  // After the first pass: numbers the combinations and sets the start.
  void Finalize(int32_t start);
  // Center and scale of each position from the column moments; totalWeight is
  // the sum of frequency weights over the complete records. A covariate-only
  // effect of one covariate uses that covariate's DataStat. centered = model
  // with intercept or ordinal multinomial. False when a value is not finite.
  bool ComputeTransform(double totalWeight, bool centered, const DataStat* covariateStat);
  double GetCenter(int32_t i) const { return fvCenters[i]; }
  double GetScale(int32_t i) const { return fvScales[i]; }

  void Display(const MCComponentDisplay::DisplayContext& display) const;

 private:
  static constexpr int32_t kMaxInlineWords = 4;
  int32_t FindPositionLong(const int32_t* allCodes) const;
  double ComputeProduct(MCCommon::RecordView record) const;

  std::vector<int32_t> fvFactors;
  std::vector<int32_t> fvFactorSizes;
  std::vector<int32_t> fvNestingLevels;
  std::vector<int32_t> fvSlots;
  std::vector<int32_t> fvCovariates;
  std::vector<int32_t> fvMultiplicities;
  int32_t fStart = 0;
  int32_t fSize = 0;
  qvrpackedint fPacker;
  int32_t fNKeyWords = 1;
  QVRDictionary fDictionary;
  mutable std::vector<uint64_t> fvScratchKey;
  // Moments of the nonzero values per dictionary entry (insertion order
  // until Finalize, then position order).
  std::vector<DataStat> fvMoments;
  std::vector<double> fvCenters;
  std::vector<double> fvScales;
};
