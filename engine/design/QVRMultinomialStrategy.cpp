/*
 * Implements the ordinal multinomial response on top of the subpopulation key and dictionary.
 * CheckRecord filters the records. In the first pass, Accumulate packs each record's key, finds or
 * adds its subpopulation, and adds the record's weight to that subpopulation's per-category sum
 * and total sum. Finalize then numbers the response codes that carry weight. CompleteRow maps each
 * row's response onto that numbering, so it needs Finalize to run first.
 */
#include "engine/design/QVRMultinomialStrategy.h"

#include "engine/settings/QVRSettings.h"

QVRMultinomialStrategy::QVRMultinomialStrategy(const QVR::QVRSettings& settings)
    : QVRMultinomialStrategy(settings, false) {}

QVRMultinomialStrategy::QVRMultinomialStrategy(const QVR::QVRSettings& settings, bool nullModel)
    : fDepIndex(settings.GetDepIndex()),
      fNDepCats(settings.GetNDepCats() > 0 ? settings.GetNDepCats() : 0),
      fKey(nullModel ? std::vector<int32_t>{} : settings.GetFactorSizes(),
           nullModel ? NullModelColumns(settings) : QVRSubpopulationKey::ValueColumns(settings)),
      fSubpopulations(fKey.GetNWords()),
      fvKeyWords(static_cast<size_t>(fKey.GetNWords()), 0) {}

// Same acceptance rule as QVRFactorTables::CategoryCode: with 3 categories, 2.4 is accepted and
// 2.5 is refused.
bool QVRMultinomialStrategy::CheckRecord(MCCommon::RecordView record) const {
  const double y = qvrdetail::ColumnValue(record, fDepIndex);
  return !MCMV::IsMissing(y) && y > -0.5 && y + 0.5 < static_cast<double>(fNDepCats);
}

void QVRMultinomialStrategy::Accumulate(const MCCommon::Record& record, const int32_t* factorCodes,
                                        const QVRRowResponse& row) {
  fKey.Build(record, factorCodes, fvKeyWords.data());
  const int32_t i = fSubpopulations.Add(fvKeyWords.data());
  // An index equal to the current number of totals is treated as a new subpopulation; it gets a
  // zero total and a new row of fNDepCats category weights.
  if (static_cast<size_t>(i) == fvTotals.size()) {
    fvTotals.push_back(0.0);
    fvWeights.resize(fvWeights.size() + static_cast<size_t>(fNDepCats), 0.0);
  }
  // Rounds the way CheckRecord accepted the value; for example, 1.7 + 0.5 truncates to code 2.
  const int32_t code = static_cast<int32_t>(row.fDependent + 0.5);
  const double weight = row.fFreqWeight * row.fOmegaWeight;
  // The weights are stored row-major: subpopulation i occupies entries i·fNDepCats through
  // i·fNDepCats + fNDepCats − 1.
  fvWeights[static_cast<size_t>(i) * fNDepCats + code] += weight;
  fvTotals[i] += weight;
}

void QVRMultinomialStrategy::Finalize(const QVRFactorCounts& counts) {
  const std::vector<double>& weighted = counts.GetDepWeighted();
  fvObserved.clear();
  fvCodeToIndex.assign(static_cast<size_t>(fNDepCats), -1);
  // Codes without weight keep index −1; for example, weights {3, 0, 5} give observed codes {0, 2}
  // and a code-to-index map of {0, −1, 1}.
  for (int32_t code = 0; code < fNDepCats && static_cast<size_t>(code) < weighted.size(); ++code) {
    if (weighted[code] > 0.0) {
      fvCodeToIndex[code] = static_cast<int32_t>(fvObserved.size());
      fvObserved.push_back(code);
    }
  }
}

void QVRMultinomialStrategy::CompleteRow(QVRRowResponse& row) const {
  const int32_t code = static_cast<int32_t>(row.fDependent + 0.5);
  // Stores the rounded code back into the row, so later steps see an integral response.
  row.fDependent = static_cast<double>(code);
  row.fCategory = GetCategoryIndex(code);
}

void QVRMultinomialStrategy::GetSubpopulationValues(int32_t i, int32_t* factorCodes, double* covariates) const {
  fKey.Decode(fSubpopulations.GetKey(i), factorCodes, covariates);
}
