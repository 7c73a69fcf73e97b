// The per-role record strategies of the design matrix. Each role (dependent,
// frequency weight, omega weight, offset) has one small interface with one
// class per form the settings allow; the design matrix picks one object per
// role once, from the settings, so that reading a record never branches on
// the settings again.
//
// Every strategy answers two questions about a record: CheckRecord (is the
// record usable for this role?) and FillRow (copy its value into the row).
// "Present" means the column index is inside the record.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/design/QVRDesignMatrixRow.h"
#include "engine/design/QVRFactorCounts.h"
#include "host/math/MCMV.h"
#include "host/math/MCRecord.h"

namespace QVR {
class QVRSettings;
}

namespace qvrdetail {
// The value of column index, or the missing value when the record is shorter.
inline double ColumnValue(MCCommon::RecordView record, int32_t index) {
  return index >= 0 && index < record.Size() ? record[index] : MCMV::gMissingValue;
}
} // namespace qvrdetail

// ---- Dependent -----------------------------------------------------------

class IQVRDPStrategy {
 public:
  virtual ~IQVRDPStrategy() = default;
  virtual bool CheckRecord(MCCommon::RecordView record) const = 0;
  // Dependent, events and trials of a record that passed CheckRecord.
  virtual void FillRow(MCCommon::RecordView record, QVRRowResponse& row) const = 0;
  // First-pass totals of events and trials.
  void Accumulate(const QVRRowResponse& row, double weight, QVREventsCount& counts) const {
    counts.Add(row.fEvents, row.fTrials, weight);
  }
};

// One response column: present, not missing, and ≥ 0 for every distribution
// but the normal. Dependent = events = value, trials = 1.
class QVRDPSingle final : public IQVRDPStrategy {
 public:
  QVRDPSingle(int32_t depIndex, bool allowNegative) : fDepIndex(depIndex), fbAllowNegative(allowNegative) {}
  bool CheckRecord(MCCommon::RecordView record) const override;
  void FillRow(MCCommon::RecordView record, QVRRowResponse& row) const override;

 private:
  int32_t fDepIndex;
  bool fbAllowNegative;
};

// Events and trials columns: both present and not missing, events ≥ 0,
// trials > 0, events ≤ trials. Dependent = events / trials.
class QVRDPEventsTrials final : public IQVRDPStrategy {
 public:
  QVRDPEventsTrials(int32_t eventsIndex, int32_t trialsIndex) : fEventsIndex(eventsIndex), fTrialsIndex(trialsIndex) {}
  bool CheckRecord(MCCommon::RecordView record) const override;
  void FillRow(MCCommon::RecordView record, QVRRowResponse& row) const override;

 private:
  int32_t fEventsIndex;
  int32_t fTrialsIndex;
};

// Events column with a constant number of trials: events present, not
// missing, 0 ≤ events ≤ constant. Dependent = events / constant.
class QVRDPEventsConstant final : public IQVRDPStrategy {
 public:
  QVRDPEventsConstant(int32_t eventsIndex, double trials) : fEventsIndex(eventsIndex), fTrials(trials) {}
  bool CheckRecord(MCCommon::RecordView record) const override;
  void FillRow(MCCommon::RecordView record, QVRRowResponse& row) const override;

 private:
  int32_t fEventsIndex;
  double fTrials;
};

// ---- Weights (frequency and omega share the rule) -------------------------

class IQVRWeightStrategy {
 public:
  virtual ~IQVRWeightStrategy() = default;
  virtual bool CheckRecord(MCCommon::RecordView record) const = 0;
  virtual double GetValue(MCCommon::RecordView record) const = 0;
};

// No weight column: every record weighs 1.
class QVRWeightNone final : public IQVRWeightStrategy {
 public:
  bool CheckRecord(MCCommon::RecordView) const override { return true; }
  double GetValue(MCCommon::RecordView) const override { return 1.0; }
};

// Weight column: present, not missing and > 0 (a weight of 0 or below makes
// the record invalid).
class QVRWeightVar final : public IQVRWeightStrategy {
 public:
  explicit QVRWeightVar(int32_t index) : fIndex(index) {}
  bool CheckRecord(MCCommon::RecordView record) const override;
  double GetValue(MCCommon::RecordView record) const override { return record[fIndex]; }

 private:
  int32_t fIndex;
};

using IQVRFWStrategy = IQVRWeightStrategy;
using IQVROWStrategy = IQVRWeightStrategy;
using QVRFWNone = QVRWeightNone;
using QVRFWVar = QVRWeightVar;
using QVROWNone = QVRWeightNone;
using QVROWVar = QVRWeightVar;

// ---- Offset ----------------------------------------------------------------

class IQVROFStrategy {
 public:
  virtual ~IQVROFStrategy() = default;
  virtual bool CheckRecord(MCCommon::RecordView record) const = 0;
  virtual double GetValue(MCCommon::RecordView record) const = 0;
};

// No offset: 0.
class QVROFNone final : public IQVROFStrategy {
 public:
  bool CheckRecord(MCCommon::RecordView) const override { return true; }
  double GetValue(MCCommon::RecordView) const override { return 0.0; }
};

// A fixed offset value for every record.
class QVROFValue final : public IQVROFStrategy {
 public:
  explicit QVROFValue(double value) : fValue(value) {}
  bool CheckRecord(MCCommon::RecordView) const override { return true; }
  double GetValue(MCCommon::RecordView) const override { return fValue; }

 private:
  double fValue;
};

// Offset column: present and not missing (nor NaN).
class QVROFVar final : public IQVROFStrategy {
 public:
  explicit QVROFVar(int32_t index) : fIndex(index) {}
  bool CheckRecord(MCCommon::RecordView record) const override {
    const double value = qvrdetail::ColumnValue(record, fIndex);
    return !MCMV::IsMissing(value) && value == value;
  }
  double GetValue(MCCommon::RecordView record) const override { return record[fIndex]; }

 private:
  int32_t fIndex;
};

// Factories: the strategy for each role of the settings.
std::unique_ptr<IQVRDPStrategy> CreateDPStrategy(const QVR::QVRSettings& settings);
std::unique_ptr<IQVRFWStrategy> CreateFWStrategy(const QVR::QVRSettings& settings);
std::unique_ptr<IQVROWStrategy> CreateOWStrategy(const QVR::QVRSettings& settings);
std::unique_ptr<IQVROFStrategy> CreateOFStrategy(const QVR::QVRSettings& settings);
