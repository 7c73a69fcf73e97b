/*
 * Implements the subpopulation key and the binomial single-dependent response strategy, and picks
 * the response strategy for the settings. A key is the factor codes packed by qvrpackedint,
 * followed by one 64-bit word per value column holding the raw bits of the value. QVRBIDep builds
 * that key for each accepted record in Accumulate, looks it up in a QVRDictionary, and adds the
 * record's weight to that subpopulation's events and trials. GetSubpopulation and
 * GetSubpopulationValues later replay a subpopulation by index, decoding its key back into factor
 * codes and values.
 */
#include "engine/design/QVRBIStrategy.h"

#include <cstring>
#include <utility>

#include "engine/design/QVRMultinomialStrategy.h"
#include "engine/settings/QVRSettings.h"

namespace {

uint64_t DoubleBits(double value) {
  // The test −0.0 == 0.0 is true, so −0 is replaced by +0 and both share one bit pattern;
  // otherwise they would form two subpopulations.
  if (value == 0.0) value = 0.0;  // −0 and +0 are one covariate value
  uint64_t bits = 0;
  // memcpy copies the representation without breaking aliasing rules, and BitsDouble reverses it
  // exactly, so decoded values equal the stored ones bit for bit.
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

double BitsDouble(uint64_t bits) {
  double value = 0.0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

} // namespace

std::vector<int32_t> NullModelColumns(const QVR::QVRSettings& settings) {
  std::vector<int32_t> columns;
  // A null model keys records only by a variable offset, because records with different offsets
  // cannot share fitted means.
  if (settings.GetOffsetType() == QVR::OffsetType::Variable) columns.push_back(settings.GetOffsetIndex());
  return columns;
}

QVRSubpopulationKey::QVRSubpopulationKey(std::vector<int32_t> factorSizes, std::vector<int32_t> covariates)
    : fPacker(factorSizes), fvCovariates(std::move(covariates)) {}

std::vector<int32_t> QVRSubpopulationKey::ValueColumns(const QVR::QVRSettings& settings) {
  std::vector<int32_t> columns = settings.GetCovariates();
  if (settings.GetOffsetType() == QVR::OffsetType::Variable) columns.push_back(settings.GetOffsetIndex());
  return columns;
}

void QVRSubpopulationKey::Build(const MCCommon::Record& record, const int32_t* factorCodes, uint64_t* words) const {
  fPacker.Pack(factorCodes, words);
  // The covariate words follow the GetNUnits() words of the packed factor codes, so words must
  // hold GetNWords() entries.
  uint64_t* covariateWords = words + fPacker.GetNUnits();
  for (size_t i = 0; i < fvCovariates.size(); ++i) covariateWords[i] = DoubleBits(record[fvCovariates[i]]);
}

void QVRSubpopulationKey::Decode(const uint64_t* words, int32_t* factorCodes, double* covariates) const {
  fPacker.Unpack(words, factorCodes);
  const uint64_t* covariateWords = words + fPacker.GetNUnits();
  for (size_t i = 0; i < fvCovariates.size(); ++i) covariates[i] = BitsDouble(covariateWords[i]);
}

QVRBIDep::QVRBIDep(const QVR::QVRSettings& settings) : QVRBIDep(settings, false) {}

// With nullModel the key has no factors (an empty size list) and only the variable offset as value
// column, so records that differ only in predictors share one key.
QVRBIDep::QVRBIDep(const QVR::QVRSettings& settings, bool nullModel)
    : fSettings(settings),
      fDepIndex(settings.GetDepIndex()),
      fKey(nullModel ? std::vector<int32_t>{} : settings.GetFactorSizes(),
           nullModel ? NullModelColumns(settings) : QVRSubpopulationKey::ValueColumns(settings)),
      fSubpopulations(fKey.GetNWords()),
      fvKeyWords(static_cast<size_t>(fKey.GetNWords()), 0) {}

bool QVRBIDep::CheckRecord(MCCommon::RecordView record) const {
  const double y = qvrdetail::ColumnValue(record, fDepIndex);
  // Accepts −0.5 < y < 1.5, the values that round to 0 or 1. The negated comparisons also reject
  // NaN, since every comparison with NaN is false. Example: 1.4 passes and 1.5 fails.
  if (MCMV::IsMissing(y) || !(y > -0.5) || !(y < 1.5)) return false;
  return true;
}

void QVRBIDep::Accumulate(const MCCommon::Record& record, const int32_t* factorCodes, const QVRRowResponse& row) {
  fKey.Build(record, factorCodes, fvKeyWords.data());
  // When Add returns an index equal to the number of sums kept, the key is new, and its events and
  // trials start at 0.
  const int32_t i = fSubpopulations.Add(fvKeyWords.data());
  if (static_cast<size_t>(i) == fvEvents.size()) {
    fvEvents.push_back(0.0);
    fvTrials.push_back(0.0);
  }
  // Adding 0.5 and truncating rounds the accepted range to the code 0 or 1; for example 0.7 gives
  // 1 and −0.3 gives 0.
  const double code = static_cast<double>(static_cast<int32_t>(row.fDependent + 0.5));
  const double weight = row.fFreqWeight * row.fOmegaWeight;
  // Events add the weight times the transformed code, while trials add the bare weight.
  fvEvents[i] += weight * fSettings.TransformResponse(code);
  fvTrials[i] += weight;
}

void QVRBIDep::CompleteRow(QVRRowResponse& row) const {
  const double code = static_cast<double>(static_cast<int32_t>(row.fDependent + 0.5));
  // The row keeps the exact code both as dependent and as events.
  row.fDependent = code;
  row.fEvents = code;
}

void QVRBIDep::GetSubpopulation(int32_t i, double& events, double& trials, double& proportion) const {
  events = fvEvents[i];
  trials = fvTrials[i];
  // When the trials are 0, for example because every weight was 0, the proportion is the missing
  // value instead of a division by zero.
  proportion = trials > 0.0 ? events / trials : MCMV::gMissingValue;
}

void QVRBIDep::GetSubpopulationValues(int32_t i, int32_t* factorCodes, double* covariates) const {
  fKey.Decode(fSubpopulations.GetKey(i), factorCodes, covariates);
}

std::unique_ptr<QVRBIStrategy> CreateBIStrategy(const QVR::QVRSettings& settings) {
  // Any factor or covariate makes this a model with predictors; without them the null-model
  // variant is used.
  const bool predictors = settings.GetNFactors() > 0 || settings.GetNCovariates() > 0;
  if (settings.IsBinomialSingle()) {
    if (predictors) return std::make_unique<QVRBIDep>(settings);
    return std::make_unique<QVRBIDepNullModel>(settings);
  }
  if (settings.IsBinomialEventsTrials()) return std::make_unique<QVRBIRM>();
  if (settings.GetDistType() == QVR::DistributionType::OrdinalMultinomial) {
    if (predictors) return std::make_unique<QVRMultinomialStrategy>(settings);
    return std::make_unique<QVRMultinomialNullModel>(settings);
  }
  // Other distributions use the base strategy, which accepts every record and changes no row.
  return std::make_unique<QVRBIStrategy>();
}
