// Response strategy of the ordinal multinomial. A record is usable when its
// response truncates (value + 0.5) to a category code 0 … fNDepCats − 1.
// The first pass groups the records into subpopulations (as QVRBIDep does)
// with Σ weight per response category and the total weight, weight =
// frequency × omega. After the pass the categories that received weight are
// numbered 0, 1, … in code order: these are the model's response categories
// (the thresholds sit between them), and every row carries its record's
// category index in that numbering.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/design/QVRBIStrategy.h"

class QVRMultinomialStrategy : public QVRBIStrategy {
 public:
  explicit QVRMultinomialStrategy(const QVR::QVRSettings& settings);
  bool CheckRecord(MCCommon::RecordView record) const override;
  void Accumulate(const MCCommon::Record& record, const int32_t* factorCodes, const QVRRowResponse& row) override;
  void Finalize(const QVRFactorCounts& counts) override;
  void CompleteRow(QVRRowResponse& row) const override;
  int32_t GetNSubpopulations() const override { return fSubpopulations.GetSize(); }

  // Response categories with weight (codes in increasing order).
  const std::vector<int32_t>& GetObservedCategories() const { return fvObserved; }
  // Index of a response code among the observed categories, or −1.
  int32_t GetCategoryIndex(int32_t code) const {
    return code >= 0 && static_cast<size_t>(code) < fvCodeToIndex.size() ? fvCodeToIndex[code] : -1;
  }
  // Replay of subpopulation i: weight per response code (fNDepCats values)
  // and the total weight.
  const double* GetCategoryWeights(int32_t i) const { return fvWeights.data() + static_cast<size_t>(i) * fNDepCats; }
  double GetTotalWeight(int32_t i) const { return fvTotals[i]; }
  void GetSubpopulationValues(int32_t i, int32_t* factorCodes, double* covariates) const;

 protected:
  QVRMultinomialStrategy(const QVR::QVRSettings& settings, bool nullModel);

 private:
  int32_t fDepIndex;
  int32_t fNDepCats;
  QVRSubpopulationKey fKey;
  QVRDictionary fSubpopulations;
  std::vector<uint64_t> fvKeyWords;
  std::vector<double> fvWeights;  // nSubpopulations × fNDepCats
  std::vector<double> fvTotals;
  std::vector<int32_t> fvObserved;
  std::vector<int32_t> fvCodeToIndex;
};

// The same without predictors: one subpopulation.
class QVRMultinomialNullModel final : public QVRMultinomialStrategy {
 public:
  explicit QVRMultinomialNullModel(const QVR::QVRSettings& settings) : QVRMultinomialStrategy(settings, true) {}
};
