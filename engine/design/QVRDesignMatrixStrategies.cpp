/*
 * Implements each role strategy's record check and row filling, plus the factories that pick one
 * strategy per role from the settings. Checks read columns through ColumnValue, so a record too
 * short for the index counts as missing. FillRow and GetValue index the record directly, so they
 * rely on the check having passed.
 */
#include "engine/design/QVRDesignMatrixStrategies.h"

#include "engine/settings/QVRSettings.h"

using qvrdetail::ColumnValue;

bool QVRDPSingle::CheckRecord(MCCommon::RecordView record) const {
  const double y = ColumnValue(record, fDepIndex);
  // y != y holds only for NaN, which is rejected along with the missing value. Negative values
  // pass only when the factory allowed them, which it does for the normal distribution.
  if (MCMV::IsMissing(y) || y != y) return false;
  return fbAllowNegative || y >= 0.0;
}

void QVRDPSingle::FillRow(MCCommon::RecordView record, QVRRowResponse& row) const {
  const double y = record[fDepIndex];
  row.fDependent = y;
  row.fEvents = y;
  row.fTrials = 1.0;
}

bool QVRDPEventsTrials::CheckRecord(MCCommon::RecordView record) const {
  const double events = ColumnValue(record, fEventsIndex);
  const double trials = ColumnValue(record, fTrialsIndex);
  if (MCMV::IsMissing(events) || MCMV::IsMissing(trials)) return false;
  // Requiring trials > 0 keeps the division in FillRow defined. For example, 3 events of 5 trials
  // give a dependent of 0.6.
  return events >= 0.0 && trials > 0.0 && events <= trials;
}

void QVRDPEventsTrials::FillRow(MCCommon::RecordView record, QVRRowResponse& row) const {
  row.fEvents = record[fEventsIndex];
  row.fTrials = record[fTrialsIndex];
  row.fDependent = row.fEvents / row.fTrials;
}

bool QVRDPEventsConstant::CheckRecord(MCCommon::RecordView record) const {
  const double events = ColumnValue(record, fEventsIndex);
  if (MCMV::IsMissing(events)) return false;
  return events >= 0.0 && events <= fTrials;
}

void QVRDPEventsConstant::FillRow(MCCommon::RecordView record, QVRRowResponse& row) const {
  row.fEvents = record[fEventsIndex];
  row.fTrials = fTrials;
  row.fDependent = row.fEvents / fTrials;
}

bool QVRWeightVar::CheckRecord(MCCommon::RecordView record) const {
  const double w = ColumnValue(record, fIndex);
  // A NaN weight fails w > 0, so it is rejected as well.
  return !MCMV::IsMissing(w) && w > 0.0;
}

std::unique_ptr<IQVRDPStrategy> CreateDPStrategy(const QVR::QVRSettings& settings) {
  switch (settings.GetDepType()) {
    case QVR::DependentType::EventsTrials:
      return std::make_unique<QVRDPEventsTrials>(settings.GetEventsIndex(), settings.GetTrialsIndex());
    case QVR::DependentType::EventsConstTrials:
      return std::make_unique<QVRDPEventsConstant>(settings.GetEventsIndex(), settings.GetConstTrials());
    default:
      return std::make_unique<QVRDPSingle>(settings.GetDepIndex(),
                                           settings.GetDistType() == QVR::DistributionType::Normal);
  }
}

std::unique_ptr<IQVRFWStrategy> CreateFWStrategy(const QVR::QVRSettings& settings) {
  // A negative column index means the settings name no weight column.
  if (settings.GetFreqWeightIndex() >= 0) return std::make_unique<QVRFWVar>(settings.GetFreqWeightIndex());
  return std::make_unique<QVRFWNone>();
}

std::unique_ptr<IQVROWStrategy> CreateOWStrategy(const QVR::QVRSettings& settings) {
  if (settings.GetOmegaIndex() >= 0) return std::make_unique<QVROWVar>(settings.GetOmegaIndex());
  return std::make_unique<QVROWNone>();
}

std::unique_ptr<IQVROFStrategy> CreateOFStrategy(const QVR::QVRSettings& settings) {
  switch (settings.GetOffsetType()) {
    case QVR::OffsetType::Variable:
      return std::make_unique<QVROFVar>(settings.GetOffsetIndex());
    case QVR::OffsetType::Value:
      return std::make_unique<QVROFValue>(settings.GetOffsetValue());
    // Any other offset type means the model has no offset.
    default:
      return std::make_unique<QVROFNone>();
  }
}
