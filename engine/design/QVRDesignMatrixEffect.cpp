/*
 * Builds one effect's share of the design matrix in two passes. In the first pass, AddRecord packs
 * the record's factor codes at the effect's slots into a key, registers it in the dictionary and,
 * when transforming, updates that entry's moments. Finalize sorts the dictionary, which fixes the
 * parameter positions, and reorders the moments to match. After that, FindPosition maps a record
 * to its position, ComputeValue gives its value, and ComputeTransform derives a center and scale
 * for each position.
 */
#include "engine/design/QVRDesignMatrixEffect.h"

#include <cmath>
#include <utility>

#include "engine/design/QVRModelEffect.h"
#include "host/math/MCMV.h"
#include "host/math/MCPower.h"

QVRDesignMatrixEffect::QVRDesignMatrixEffect(const QVR::QVRModelEffect& effect, std::vector<int32_t> factorSlots,
                                             const std::vector<int32_t>& factorSizes)
    : fvFactors(effect.GetFactors()),
      fvFactorSizes(factorSizes),
      fvNestingLevels(effect.GetNestingLevels()),
      fvSlots(std::move(factorSlots)),
      fPacker(factorSizes),
      fNKeyWords(fPacker.GetNUnits()),
      fDictionary(fPacker.GetNUnits()),
      fvScratchKey(static_cast<size_t>(fPacker.GetNUnits()), 0) {
  // Repeated covariate columns are merged into powers: covariates [3, 5, 3] give columns [3, 5]
  // with multiplicities [2, 1]. Stored columns are distinct, so at most one of them matches.
  for (const int32_t column : effect.GetCovariates()) {
    bool seen = false;
    for (size_t i = 0; i < fvCovariates.size(); ++i) {
      if (fvCovariates[i] == column) {
        ++fvMultiplicities[i];
        seen = true;
      }
    }
    if (!seen) {
      fvCovariates.push_back(column);
      fvMultiplicities.push_back(1);
    }
  }
}

double QVRDesignMatrixEffect::ComputeProduct(MCCommon::RecordView record) const {
  double product = 1.0;
  for (size_t i = 0; i < fvCovariates.size(); ++i) {
    double term = record[fvCovariates[i]];
    // Power writes the raised value back into term. An overflowing power or product makes the
    // whole record's value missing.
    if (fvMultiplicities[i] != 1 &&
        !MCPower::Succeeded(MCPower::Power(term, static_cast<double>(fvMultiplicities[i]), term)))
      return MCMV::gMissingValue;
    if (i == 0) {
      product = term;
    } else if (!MCPower::Succeeded(MCPower::Multiply(product, term, product))) {
      return MCMV::gMissingValue;
    }
  }
  return product;
}

int32_t QVRDesignMatrixEffect::FindPositionLong(const int32_t* allCodes) const {
  // Keys with more words than FindPosition's inline buffer are packed into the member scratch
  // instead.
  fPacker.PackGathered(allCodes, fvSlots.data(), fvScratchKey.data());
  return fDictionary.Find(fvScratchKey.data());
}

void QVRDesignMatrixEffect::AddRecord(const int32_t* allCodes, double value, double w, bool transform) {
  fPacker.PackGathered(allCodes, fvSlots.data(), fvScratchKey.data());
  const int32_t entry = fDictionary.Add(fvScratchKey.data());
  if (!transform) return;
  // Before Finalize, entries are numbered in insertion order, so a new combination's entry equals
  // the current count of moments and gets a fresh slot.
  if (static_cast<size_t>(entry) == fvMoments.size()) fvMoments.emplace_back();
  if (!MCMV::IsMissing(value)) fvMoments[entry].Update(value, w);
}

void QVRDesignMatrixEffect::Finalize(int32_t start) {
  fDictionary.Finalize();
  fStart = start;
  fSize = fDictionary.GetSize();
  if (!fvMoments.empty()) {
    std::vector<DataStat> sorted(fvMoments.size());
    // Moments were stored by insertion index. Position i now takes its original entry's moments,
    // so ComputeTransform can read them by position.
    for (int32_t i = 0; i < fSize; ++i) sorted[i] = fvMoments[fDictionary.GetOriginalIndex(i)];
    fvMoments = std::move(sorted);
  }
}

void QVRDesignMatrixEffect::GetCategories(int32_t i, std::vector<int32_t>& codes) const {
  codes.resize(fvFactors.size());
  fPacker.Unpack(fDictionary.GetKey(i), codes.data());
}

bool QVRDesignMatrixEffect::IsComplete() const {
  double combinations = 1.0;
  // The count is taken in double so a large product of category counts cannot overflow. Sizes 3
  // and 4 need 12 positions.
  for (const int32_t size : fvFactorSizes) combinations *= static_cast<double>(size);
  return static_cast<double>(fSize) == combinations;
}

bool QVRDesignMatrixEffect::ComputeTransform(double totalWeight, bool centered, const DataStat* covariateStat) {
  fvCenters.assign(static_cast<size_t>(fSize), 0.0);
  fvScales.assign(static_cast<size_t>(fSize), 1.0);
  for (int32_t i = 0; i < fSize; ++i) {
    double m = 0.0;
    double s = 0.0;
    if (covariateStat != nullptr) {
      m = covariateStat->fMean;
      s = covariateStat->fStdDev;
    } else if (static_cast<size_t>(i) < fvMoments.size() && totalWeight > 0.0) {
      // The column holds the entry's values with weight Wk and zeros with
      // weight W − Wk; merging the two groups gives its mean and M2.
      const DataStat& entry = fvMoments[i];
      const double wk = entry.fWeightedN;
      // Example: W = 10, entry weight 4, mean 2 and M2 3 give m = 0.8, M2 = 3 + 4·6/10·4 = 12.6
      // and s = sqrt(12.6/9) ≈ 1.18.
      m = wk * entry.fMean / totalWeight;
      const double m2 = entry.fM2 + wk * (totalWeight - wk) / totalWeight * entry.fMean * entry.fMean;
      s = totalWeight > 1.0 ? std::sqrt(m2 / (totalWeight - 1.0)) : 0.0;
    }
    // A constant column is left uncentred and divided by its own value, or by 1 when it is all
    // zeros. Without centring, the scale is the root of s² + m².
    if (s == 0.0) {
      fvCenters[i] = 0.0;
      fvScales[i] = m == 0.0 ? 1.0 : m;
    } else if (centered) {
      fvCenters[i] = m;
      fvScales[i] = s;
    } else {
      fvCenters[i] = 0.0;
      fvScales[i] = std::sqrt(s * s + m * m);
    }
    if (!std::isfinite(fvCenters[i]) || !std::isfinite(fvScales[i])) return false;
  }
  return true;
}
