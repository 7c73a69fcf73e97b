/*
 * Turns data records into design-matrix rows for a regression model. The constructor fixes the
 * strategies, factor tables, effects and data-statistics slots from the settings. ReadRecords then
 * makes the first pass, validating each record and gathering weights, data statistics, factor
 * counts and subpopulations. It ends in FinishFirstPass, which lays out row and parameter
 * positions, computes centres and scales, and builds the maps between transformed and original
 * parameters. Only after that do NewPass, NextRow, GetRow, GetSparseRow and GetSubpopulationRow
 * give meaningful rows. The scratch codes in fvCodes are shared by the validation, first-pass and
 * row methods.
 */
#include "engine/design/QVRDesignMatrix.h"

#include <algorithm>
#include <cmath>

#include "engine/design/QVRFactorTables.h"
#include "engine/ProgressListener.h"
#include "engine/design/QVRModelEffect.h"
#include "engine/optimizer/QVRReporter.h"
#include "engine/design/QVRMultinomialStrategy.h"
#include "engine/settings/QVRSettings.h"
#include "host/math/MCMV.h"
#include "host/math/MCStopProcessor.h"

using QVR::QVRStatus;

namespace {

// A warning skips one record and lets the pass go on (ReadRecords only notes it), while an error
// ends the pass.
QVRStatus Warning(QVR::ErrorCode code) { return QVRStatus(code, true); }
QVRStatus Error(QVR::ErrorCode code) { return QVRStatus(code, false); }

bool StopRequested(const QVR::QVRSettings& settings) {
  MCStopProcessor* stop = settings.GetStopProcessor();
  // Without a stop processor the pass is never cancelled.
  return stop != nullptr && stop->IsStopped();
}

} // namespace

QVRDesignMatrix::QVRDesignMatrix(const QVR::QVRSettings& settings)
    : fSettings(settings),
      fvFactors(settings.GetFactors()),
      fvFactorSizes(settings.GetFactorSizes()),
      fvCovariates(settings.GetCovariates()),
      fMaxVarIndex(settings.GetMaxVarIndex()),
      fpDPStrategy(CreateDPStrategy(settings)),
      fpFWStrategy(CreateFWStrategy(settings)),
      fpOWStrategy(CreateOWStrategy(settings)),
      fpOFStrategy(CreateOFStrategy(settings)),
      fpBIStrategy(CreateBIStrategy(settings)),
      fFactorCounts(settings.GetFactors(), settings.GetFactorSizes(), settings.GetNDepCategories()),
      fEffectFactorCounts(settings.GetEffectFactors(), settings.GetEffectFactorSizes(), 0),
      fbMultinomial(settings.GetDistType() == QVR::DistributionType::OrdinalMultinomial),
      fbTransform(settings.GetDataTransform()),
      fbIntercept(settings.GetIntercept()),
      fvCodes(settings.GetFactors().size(), 0) {
  // Pads the size list to one entry per factor, with 0 for any factor the settings did not size,
  // so fvFactorSizes[i] exists for every factor in ReadCodes.
  fvFactorSizes.resize(fvFactors.size(), 0);
  // The replay columns follow the key the response strategy builds: only a variable offset for the
  // null model, otherwise the covariates and then a variable offset. Decoded values therefore land
  // in the right columns in GetSubpopulationRow.
  fvReplayColumns = fvFactors.empty() && fvCovariates.empty() ? NullModelColumns(settings)
                                                             : QVRSubpopulationKey::ValueColumns(settings);
  // The response is shifted by its mean only for a normal identity-link model with an intercept
  // under the data transform.
  fbCenterResponse = fbTransform && fbIntercept && settings.GetDistType() == QVR::DistributionType::Normal &&
                     settings.GetLinkType() == QVR::LinkType::Identity;

  const QVRFactorTables tables(fvFactors, fvFactorSizes);
  // The slot of each effect factor within the factor list, used in ProcessRecord to copy its code
  // out of fvCodes.
  for (const int32_t column : settings.GetEffectFactors()) fvEffectFactorSlots.push_back(tables.FindFactor(column));
  fvEffectCodes.assign(fvEffectFactorSlots.size(), 0);
  for (const QVR::QVRModelEffect& effect : settings.GetModelEffects()) {
    std::vector<int32_t> slots;
    std::vector<int32_t> sizes;
    for (const int32_t column : effect.GetFactors()) {
      slots.push_back(tables.FindFactor(column));
      sizes.push_back(tables.GetSizeOfVariable(column));
    }
    fvEffects.push_back(std::make_unique<QVRDesignMatrixEffect>(effect, std::move(slots), sizes));
  }

  fEventsCount.fEventsIndex = settings.GetEventsIndex();
  fEventsCount.fTrialsIndex = settings.GetTrialsIndex();
  fEventsCount.fConstTrials = settings.GetConstTrials();
  fDataStats.fFreqWeightIndex = settings.GetFreqWeightIndex();
  for (const int32_t column : fvCovariates) {
    DataStat stat;
    stat.fVarIndex = column;
    fDataStats.fvCovariates.push_back(stat);
  }
  if (settings.GetOffsetType() == QVR::OffsetType::Variable) fDataStats.fOffset.fVarIndex = settings.GetOffsetIndex();
  fDataStats.fOmega.fVarIndex = settings.GetOmegaIndex();
  // An events/trials model summarises its events column as the dependent.
  const int32_t depColumn =
      settings.GetDepType() == QVR::DependentType::Single ? settings.GetDepIndex() : settings.GetEventsIndex();
  fDataStats.fDependent.fVarIndex = depColumn;
  fDataStats.fDependent2W.fVarIndex = depColumn;
}

QVRDesignMatrix::~QVRDesignMatrix() = default;

bool QVRDesignMatrix::ReadCodes(MCCommon::RecordView record, int32_t* codes) const {
  const int32_t size = record.Size();
  for (size_t i = 0; i < fvFactors.size(); ++i) {
    const int32_t column = fvFactors[i];
    // A factor column outside the record, or a value for which CategoryCode gives a negative code,
    // makes the record invalid.
    if (column < 0 || column >= size) return false;
    const int32_t code = QVRFactorTables::CategoryCode(record[column], fvFactorSizes[i]);
    if (code < 0) return false;
    codes[i] = code;
  }
  return true;
}

// With skipResponse, the dependent, frequency weight, omega weight and response-strategy checks
// are left out, so a record without a usable response can still give a predictor row. The offset,
// factors and covariates are always checked, and codes receives the factor codes.
bool QVRDesignMatrix::IsValid(MCCommon::RecordView record, bool skipResponse, int32_t* codes) const {
  if (!skipResponse) {
    if (!fpDPStrategy->CheckRecord(record) || !fpFWStrategy->CheckRecord(record) ||
        !fpOWStrategy->CheckRecord(record) || !fpBIStrategy->CheckRecord(record))
      return false;
  }
  if (!fpOFStrategy->CheckRecord(record)) return false;
  if (!ReadCodes(record, codes)) return false;
  const int32_t size = record.Size();
  for (const int32_t column : fvCovariates) {
    if (column < 0 || column >= size) return false;
    const double value = record[column];
    // value != value is true only for NaN, which is tested apart from the missing-value marker.
    if (MCMV::IsMissing(value) || value != value) return false;
  }
  return true;
}

QVRStatus& QVRDesignMatrix::ValidateRecord(QVRStatus& status, const MCCommon::Record& record,
                                           bool skipResponse) const {
  // Fills the shared fvCodes, which the caller then reads for effects, keys and counts.
  status = IsValid(record, skipResponse, fvCodes.data()) ? QVRStatus() : Warning(QVR::ErrorCode::InvalidRecords);
  return status;
}

QVRStatus& QVRDesignMatrix::ProcessRecord(QVRStatus& status, const MCCommon::Record& record) {
  // fNRecords counts every record read, and fNComplete below counts only the valid ones.
  ++fNRecords;
  if (ValidateRecord(status, record, false).IsWarning()) return status;

  QVRDesignMatrixRow& row = fScratchRow;
  fpDPStrategy->FillRow(record, row);
  const double w = fpFWStrategy->GetValue(record);
  const double omega = fpOWStrategy->GetValue(record);
  row.fFreqWeight = w;
  row.fOmegaWeight = omega;
  row.fOffset = fpOFStrategy->GetValue(record);
  fCurrentWeight = w;
  fpDPStrategy->Accumulate(row, w, fEventsCount);
  ++fNComplete;
  fSumWeights += w;
  // Trials are weighted by the frequency weight, so the total is Σ f·trials.
  fTotalTrials += w * row.fTrials;

  // Data statistics (a missing weight would skip them; weights are checked).
  if (!MCMV::IsMissing(w)) {
    for (size_t i = 0; i < fvCovariates.size(); ++i) fDataStats.fvCovariates[i].Update(record[fvCovariates[i]], w);
    if (fDataStats.fOffset.fVarIndex >= 0) fDataStats.fOffset.Update(row.fOffset, w);
    if (fDataStats.fOmega.fVarIndex >= 0) fDataStats.fOmega.Update(omega, w);
    fDataStats.fDependent.Update(row.fDependent, w);
    // The second dependent summary weights by frequency × omega, matching fSumWeightDep below.
    fDataStats.fDependent2W.Update(row.fDependent, w * omega);
    fDataStats.fSumWeightDep += w * omega * row.fDependent;
  }

  for (const auto& effect : fvEffects) {
    const double value = fbTransform ? effect->ComputeValue(record) : 1.0;
    effect->AddRecord(fvCodes.data(), value, w, fbTransform);
  }

  fpBIStrategy->Accumulate(record, fvCodes.data(), row);
  // With dependent categories, the response is rounded to its category code (1.6 gives 2); −1
  // means no category.
  const int32_t depCategory =
      fSettings.GetNDepCategories() > 0 ? static_cast<int32_t>(row.fDependent + 0.5) : -1;
  fFactorCounts.Add(fvCodes.data(), depCategory, w);
  if (fEffectFactorCounts.GetNFactors() > 0) {
    // Gathers the codes of the effect factors in the order of fEffectFactorCounts.
    for (size_t i = 0; i < fvEffectFactorSlots.size(); ++i) fvEffectCodes[i] = fvCodes[fvEffectFactorSlots[i]];
    fEffectFactorCounts.Add(fvEffectCodes.data(), -1, w);
  }
  status = QVRStatus();
  return status;
}

QVRStatus& QVRDesignMatrix::ReadRecords(QVRStatus& status, MCCommon::MultiPassRecordIter* iterator) {
  fpIterator = iterator;
  if (iterator == nullptr || !iterator->HasMore()) return status = Error(QVR::ErrorCode::NoValidRecords);
  const MCCommon::Record* record = iterator->Next();
  if (record == nullptr) {
    return status = Error(iterator->GetFailReason() == MCCommon::kFailCouldNotRead ? QVR::ErrorCode::CantReadFile
                                                                                   : QVR::ErrorCode::NoValidRecords);
  }
  // Only the first record is checked for length: a record with fMaxVarIndex or fewer values fails
  // the whole pass instead of being skipped.
  if (record->Size() <= fMaxVarIndex) return status = Error(QVR::ErrorCode::NoValidRecords);
  if (StopRequested(fSettings)) return status = QVRStatus::Cancelled();

  // Record progress: a report every N complete records (N = 0 or 1: every one).
  QVR::ProgressListener* listener = fSettings.GetRecordListener();
  QVR::QVRReporter reporter(QVR::QVRReporter::NowMilliseconds());
  // A setting of 0 or a negative value becomes 1, so the modulus below never divides by zero.
  const int32_t reportEvery = std::max<int32_t>(1, fSettings.GetNSkipReports());

  bool anyInvalid = false;
  QVRStatus recordStatus;
  while (record != nullptr) {
    ProcessRecord(recordStatus, *record);
    if (recordStatus.IsError()) return status = recordStatus;
    if (recordStatus.IsWarning()) anyInvalid = true;
    // Only valid records can trigger a report, so an invalid record never repeats the report of
    // the same count.
    if (listener != nullptr && recordStatus.IsOK() && fNComplete % reportEvery == 0) {
      reporter.FillRecords(fNComplete, QVR::QVRReporter::NowMilliseconds());
      listener->OnProgress(reporter);
    }
    if (StopRequested(fSettings)) return status = QVRStatus::Cancelled();
    if (!iterator->HasMore()) break;
    record = iterator->Next();
    // A null record without a read failure ends the loop at the while test.
    if (record == nullptr && iterator->GetFailReason() == MCCommon::kFailCouldNotRead)
      return status = Error(QVR::ErrorCode::CantReadFile);
  }
  if (fNComplete == 0) return status = Error(QVR::ErrorCode::NoValidRecords);
  // An overflowed statistic is an error even though each record passed validation.
  if (!fDataStats.IsFinite()) return status = Error(QVR::ErrorCode::InvalidRecordsOverflow);

  FinishFirstPass(status);
  if (status.IsError()) return status;
  // The whole pass ends in a warning when any record was skipped.
  status = anyInvalid ? Warning(QVR::ErrorCode::InvalidRecords) : QVRStatus();
  return status;
}

QVRStatus& QVRDesignMatrix::FinishFirstPass(QVRStatus& status) {
  status = QVRStatus();
  // The response strategy is finalized with the factor counts before positions are laid out,
  // because the multinomial categories it reports set the threshold count.
  fpBIStrategy->Finalize(fFactorCounts);
  int32_t position = 0;
  if (fbMultinomial) {
    const auto& strategy = static_cast<const QVRMultinomialStrategy&>(*fpBIStrategy);
    fvResponseCategories = strategy.GetObservedCategories();
    // k observed categories give k − 1 thresholds, and never fewer than 0.
    fNThresholds = std::max<int32_t>(0, static_cast<int32_t>(fvResponseCategories.size()) - 1);
    position = 1;  // the threshold slot of the row
  } else if (fbIntercept) {
    position = 1;
  }
  for (const auto& effect : fvEffects) {
    effect->Finalize(position);
    position += effect->GetSize();
  }
  fRowSize = position;
  // Example: a multinomial with 3 thresholds whose effects fill row positions 1 to 4 gives
  // fRowSize 5 and fParamSize 3 + 5 − 1 = 7. One row slot stands for all the thresholds.
  fParamSize = fbMultinomial ? fNThresholds + position - 1 : position;

  // Centers and scales by parameter position, and the row of all-zero effect
  // values in the transformed coordinates.
  fvCenters.assign(static_cast<size_t>(fParamSize), 0.0);
  fvScales.assign(static_cast<size_t>(fParamSize), 1.0);
  fvBaseRow.assign(static_cast<size_t>(fRowSize), 0.0);
  // Slot 0 of the base row is the constant 1 of the intercept or of the threshold slot.
  if (fbMultinomial || fbIntercept) fvBaseRow[0] = 1.0;
  if (fbTransform) {
    const bool centered = fbMultinomial || fbIntercept;
    for (const auto& effect : fvEffects) {
      const DataStat* covariateStat = nullptr;
      // Only an effect made of one plain covariate (no factors, multiplicity 1) hands its
      // first-pass summary to ComputeTransform.
      if (effect->GetNFactors() == 0 && effect->GetCovariates().size() == 1 && effect->GetMultiplicities()[0] == 1)
        covariateStat = fDataStats.FindCovariate(effect->GetCovariates()[0]);
      if (!effect->ComputeTransform(fSumWeights, centered, covariateStat))
        return status = Error(QVR::ErrorCode::InvalidRecordsOverflow);
      for (int32_t i = 0; i < effect->GetSize(); ++i) {
        const int32_t rowPos = effect->GetStart() + i;
        const int32_t param = GetParamOfRowPosition(rowPos);
        fvCenters[param] = effect->GetCenter(i);
        fvScales[param] = effect->GetScale(i);
        // The base row holds the transformed value of a 0 at each position, and every row starts
        // from it. Example: c = 10 and s = 2 give −5.
        fvBaseRow[rowPos] = -fvCenters[param] / fvScales[param];
        if (!std::isfinite(fvBaseRow[rowPos])) return status = Error(QVR::ErrorCode::InvalidRecordsOverflow);
      }
    }
    // A constant dependent keeps the shift at 0.
    if (fbCenterResponse && fDataStats.fDependent.fStdDev != 0.0) fResponseShift = fDataStats.fDependent.fMean;
  }
  fScratchRow.fvEffectValues.assign(static_cast<size_t>(fRowSize), 0.0);
  // The maps need the centres and scales set above; the accumulation map is built last and reads
  // this object after the layout is complete.
  BuildTransformMaps();
  fAccumulationMap.Build(*this);
  return status;
}

void QVRDesignMatrix::BuildTransformMaps() {
  // Ordinary model with intercept: η = β0 + Σ x_j β_j = β̃0 + Σ (x_j − c_j)/s_j β̃_j,
  // so β_j = β̃_j/s_j and β0 = β̃0 − Σ c_j β̃_j/s_j. Ordinal multinomial:
  // η_k = θ_k − Σ x_j β_j, so θ_k = θ̃_k + Σ c_j β̃_j/s_j for every threshold.
  // Without intercept (centers are 0) R is diagonal. T is the inverse map.
  const int32_t p = fParamSize;
  fR.SetNRowsCols(p, p);
  fT.SetNRowsCols(p, p);
  // Parameters before firstEffect (thresholds or the intercept) map to themselves.
  const int32_t firstEffect = fbMultinomial ? fNThresholds : (fbIntercept ? 1 : 0);
  for (int32_t j = 0; j < firstEffect; ++j) {
    fR.SetElem(j, j, 1.0);
    fT.SetElem(j, j, 1.0);
  }
  // Thresholds enter η with the sign opposite to the effects, so their correction has the opposite
  // sign.
  const double sign = fbMultinomial ? 1.0 : -1.0;
  for (int32_t j = firstEffect; j < p; ++j) {
    const double c = fvCenters[j];
    const double s = fvScales[j];
    fR.SetElem(j, j, 1.0 / s);
    fT.SetElem(j, j, s);
    for (int32_t k = 0; k < firstEffect; ++k) {
      // Example (ordinary model with intercept): c = 10 and s = 2 give R(j,j) = 0.5 and R(0,j) =
      // −5, that is β0 = β̃0 − 5β̃_j; T(j,j) = 2 and T(0,j) = 10 undo it.
      fR.SetElem(k, j, sign * c / s);
      fT.SetElem(k, j, -sign * c);
    }
  }
}

void QVRDesignMatrix::FillResponse(MCCommon::RecordView record, QVRRowResponse& row, bool skipResponse) const {
  // A response is filled whenever it is usable, even when skipped; otherwise dependent, events and
  // trials are set to the missing value.
  const bool dependentOK = !skipResponse || fpDPStrategy->CheckRecord(record);
  if (dependentOK) {
    fpDPStrategy->FillRow(record, row);
  } else {
    row.fDependent = row.fEvents = row.fTrials = MCMV::gMissingValue;
  }
  row.fOffset = fpOFStrategy->GetValue(record);
  // The dependent and the offset are shifted by the same amount, so their difference does not
  // change.
  if (fResponseShift != 0.0) {
    if (dependentOK) row.fDependent -= fResponseShift;
    row.fOffset -= fResponseShift;
  }
  const bool weightOK = !skipResponse || fpFWStrategy->CheckRecord(record);
  row.fFreqWeight = weightOK ? fpFWStrategy->GetValue(record) : MCMV::gMissingValue;
  const bool omegaOK = !skipResponse || fpOWStrategy->CheckRecord(record);
  row.fOmegaWeight = omegaOK ? fpOWStrategy->GetValue(record) : MCMV::gMissingValue;
  row.fCategory = -1;
  // Completion, such as rounding the binomial code or scaling omega by trials, runs only when the
  // parts it reads are present, so a skipped-response row with missing values is left as it is.
  if (!skipResponse || (dependentOK && omegaOK && fpBIStrategy->CheckRecord(record))) fpBIStrategy->CompleteRow(row);
}

QVRStatus& QVRDesignMatrix::GetRow(QVRStatus& status, const MCCommon::Record& record, QVRDesignMatrixRow& row,
                                   bool skipResponse) const {
  if (ValidateRecord(status, record, skipResponse).IsWarning()) return status;
  row.fvEffectValues.assign(fvBaseRow.begin(), fvBaseRow.end());
  row.fbInvalid = false;
  double* values = row.fvEffectValues.data();
  for (const auto& effect : fvEffects) {
    const double value = effect->ComputeValue(record);
    const int32_t pos = effect->FindPosition(fvCodes.data());
    // A combination with no position in the effect, or a missing value, marks the row invalid. The
    // remaining effects are still filled, and the unfilled positions keep their base values.
    if (pos < 0 || MCMV::IsMissing(value)) {
      row.fbInvalid = true;
      continue;
    }
    const int32_t rowPos = effect->GetStart() + pos;
    if (fbTransform) {
      // Centres and scales are stored by parameter, so the row position is first mapped to its
      // parameter.
      const int32_t param = GetParamOfRowPosition(rowPos);
      values[rowPos] = (value - fvCenters[param]) / fvScales[param];
    } else {
      values[rowPos] = value;
    }
  }
  FillResponse(record, row, skipResponse);
  return status;
}

void QVRDesignMatrix::PrepareSparseRow(QVRSparseRow& row) const {
  // At most one nonzero per effect plus the intercept.
  const size_t capacity = fvEffects.size() + 1;
  row.fvPositions.assign(capacity, 0);
  row.fvValues.assign(capacity, 0.0);
  row.fNNonZero = 0;
  // At least one element, so codes has storage even without factors.
  row.fvCodes.assign(std::max<size_t>(fvFactors.size(), 1), 0);
  size_t words = 1;
  // The key buffer is sized for the largest key of any effect, since effects share it in turn.
  for (const auto& effect : fvEffects) words = std::max(words, static_cast<size_t>(effect->GetNKeyWords()));
  row.fvKey.assign(words, 0);
}

bool QVRDesignMatrix::GetSparseRow(MCCommon::RecordView record, QVRSparseRow& row) const {
  int32_t* codes = row.fvCodes.data();
  if (!IsValid(record, false, codes) || !IsRecordAccepted(record)) return false;
  int32_t* positions = row.fvPositions.data();
  double* values = row.fvValues.data();
  int32_t n = 0;
  row.fbInvalid = false;
  // The intercept is parameter 0. Multinomial thresholds get no entry, because the sparse row
  // stores effect parameters only.
  if (fbIntercept && !fbMultinomial) {
    positions[0] = 0;
    values[0] = 1.0;
    n = 1;
  }
  for (const auto& effect : fvEffects) {
    double value = effect->ComputeValue(record);
    const int32_t pos = effect->FindPosition(codes, row.fvKey.data());
    if (pos < 0 || MCMV::IsMissing(value)) {
      row.fbInvalid = true;
      continue;
    }
    const int32_t param = GetParamOfRowPosition(effect->GetStart() + pos);
    // A covariate-only column is dense whatever its centring, so it is
    // transformed here; a factor column keeps its raw value (see QVRSparseRow).
    if (fbTransform && effect->GetNFactors() == 0) value = (value - fvCenters[param]) / fvScales[param];
    // Sparse positions are parameter indices, not row positions.
    positions[n] = param;
    values[n] = value;
    ++n;
  }
  row.fNNonZero = n;
  FillResponse(record, row, false);
  return true;
}

// ReadRecords must have stored the iterator first; before that no pass can start.
bool QVRDesignMatrix::NewPass() { return fpIterator != nullptr && fpIterator->NewPass(); }

bool QVRDesignMatrix::NextRow(QVRStatus& status, QVRDesignMatrixRow& row) const {
  QVRStatus rowStatus;
  // Invalid records are skipped silently; their row status is not passed on.
  while (fpIterator->HasMore()) {
    const MCCommon::Record* record = fpIterator->Next();
    if (record == nullptr) {
      // A read failure sets an error status. Otherwise false with the status left unchanged means
      // the data has ended.
      if (fpIterator->GetFailReason() == MCCommon::kFailCouldNotRead) status = Error(QVR::ErrorCode::CantReadFile);
      return false;
    }
    if (GetRow(rowStatus, *record, row, false).IsOK()) return true;
  }
  return false;
}

std::vector<QVRRegrParameter> QVRDesignMatrix::GetRegrParameters() const {
  std::vector<QVRRegrParameter> parameters;
  // Parameters follow the parameter numbering: the thresholds or the intercept first, then each
  // effect's positions in order.
  if (fbMultinomial) {
    for (int32_t t = 0; t < fNThresholds; ++t) {
      QVRRegrParameter threshold;
      // Threshold t is named by the observed category at index t.
      threshold.fTargetCategory = fvResponseCategories[t];
      parameters.push_back(threshold);
    }
  } else if (fbIntercept) {
    parameters.emplace_back();
  }
  std::vector<int32_t> codes;
  for (size_t e = 0; e < fvEffects.size(); ++e) {
    const QVRDesignMatrixEffect& effect = *fvEffects[e];
    for (int32_t i = 0; i < effect.GetSize(); ++i) {
      QVRRegrParameter parameter;
      parameter.fEffectIndex = static_cast<int32_t>(e);
      parameter.fvFactors = effect.GetFactors();
      effect.GetCategories(i, codes);
      parameter.fvCategories = codes;
      parameter.fvNestingLevels = effect.GetNestingLevels();
      parameter.fvCovariates = effect.GetCovariates();
      parameter.fvCovariateMultiplicities = effect.GetMultiplicities();
      parameters.push_back(std::move(parameter));
    }
  }
  return parameters;
}

bool QVRDesignMatrix::IsComplete() const {
  return std::all_of(fvEffects.begin(), fvEffects.end(), [](const auto& effect) { return effect->IsComplete(); });
}

QVRStatus& QVRDesignMatrix::GetSubpopulationRow(QVRStatus& status, int32_t i, QVRDesignMatrixRow& row,
                                                std::vector<double>& categoryWeights, double& total) const {
  // The status stays a warning for models that keep no subpopulations and for an index out of
  // range.
  status = Warning(QVR::ErrorCode::InvalidRecords);
  const bool binomial = fSettings.IsBinomialSingle();
  if ((!binomial && !fbMultinomial) || i < 0 || i >= GetNSubpopulations()) return status;
  // The replay record holds the missing value except in the predictor
  // columns of the key; sized once.
  const std::vector<int32_t>& columns = fvReplayColumns;
  fvReplayValues.resize(columns.size());
  // The replay record is reused across calls, since each call rewrites the same factor and key
  // columns.
  if (fReplayRecord.Size() != fMaxVarIndex + 1) fReplayRecord.Resize(fMaxVarIndex + 1, MCMV::gMissingValue);
  if (binomial) {
    static_cast<const QVRBIDep&>(*fpBIStrategy).GetSubpopulationValues(i, fvCodes.data(), fvReplayValues.data());
  } else {
    static_cast<const QVRMultinomialStrategy&>(*fpBIStrategy)
        .GetSubpopulationValues(i, fvCodes.data(), fvReplayValues.data());
  }
  // Each factor column receives its decoded category code as value, and each key column its
  // decoded value.
  for (size_t f = 0; f < fvFactors.size(); ++f) fReplayRecord[fvFactors[f]] = fvCodes[f];
  for (size_t c = 0; c < columns.size(); ++c) fReplayRecord[columns[c]] = fvReplayValues[c];
  // The response is skipped because the replay record carries no dependent.
  if (GetRow(status, fReplayRecord, row, true).IsWarning()) return status;
  // A replayed row stands for its whole subpopulation through the sums below, so its frequency
  // weight is 1.
  row.fFreqWeight = 1.0;
  if (binomial) {
    double events = 0.0, trials = 0.0, proportion = 0.0;
    static_cast<const QVRBIDep&>(*fpBIStrategy).GetSubpopulation(i, events, trials, proportion);
    row.fEvents = events;
    row.fTrials = trials;
    row.fDependent = proportion;
    // As with events/trials, the omega weight becomes the trials, the variance of a proportion
    // being μ(1 − μ)/trials.
    row.fOmegaWeight = trials;
    row.fCategory = -1;
  } else {
    const auto& strategy = static_cast<const QVRMultinomialStrategy&>(*fpBIStrategy);
    const double* weights = strategy.GetCategoryWeights(i);
    categoryWeights.assign(fvResponseCategories.size(), 0.0);
    // The strategy's weights are indexed by category code and are reduced here to the observed
    // categories, in threshold order.
    for (size_t k = 0; k < fvResponseCategories.size(); ++k) categoryWeights[k] = weights[fvResponseCategories[k]];
    total = strategy.GetTotalWeight(i);
    row.fOmegaWeight = 1.0;
    row.fCategory = -1;
  }
  return status;
}
