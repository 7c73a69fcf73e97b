// Response strategies: what the design matrix does with the response beyond
// copying it. The base class does nothing and accepts every record; the
// binomial and ordinal multinomial members group the records into
// subpopulations in the first pass (one per distinct combination of the
// values of all factors and covariates of the model, factors first, in
// settings order, and of the offset when it is a variable: records that
// differ in their offset have different fitted means, so they cannot share a
// subpopulation), which the optimizer needs for the degrees of freedom, the
// fit statistics for the number of response patterns, and the deviance and
// Pearson statistics for the grouped responses they replay.
//
// Slots: CheckRecord (is the response usable?), Accumulate (first pass, with
// the record's factor codes and its row before completion), Finalize (after
// the first pass), CompleteRow (every row handed out).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/design/QVRDesignMatrixRow.h"
#include "engine/design/QVRDesignMatrixStrategies.h"
#include "engine/design/QVRDictionary.h"
#include "engine/design/QVRFactorCounts.h"
#include "engine/design/qvrpackedint.h"
#include "host/math/MCRecord.h"

namespace QVR {
class QVRSettings;
}

class QVRBIStrategy {
 public:
  virtual ~QVRBIStrategy() = default;
  virtual bool CheckRecord(MCCommon::RecordView record) const { return true; }
  // factorCodes holds the category code of every factor of the settings.
  virtual void Accumulate(const MCCommon::Record& record, const int32_t* factorCodes, const QVRRowResponse& row) {}
  virtual void Finalize(const QVRFactorCounts& counts) {}
  virtual void CompleteRow(QVRRowResponse& row) const {}
  // Number of subpopulations gathered in the first pass (0 when none are kept).
  virtual int32_t GetNSubpopulations() const { return 0; }
};

// The key of a subpopulation: the packed factor codes followed by the bit
// patterns of the covariate values (−0 counted as +0), hashed as one word
// sequence.
class QVRSubpopulationKey {
 public:
  QVRSubpopulationKey() = default;
  QVRSubpopulationKey(std::vector<int32_t> factorSizes, std::vector<int32_t> covariates);
  int32_t GetNWords() const { return fPacker.GetNUnits() + static_cast<int32_t>(fvCovariates.size()); }
  int32_t GetNFactors() const { return fPacker.GetSize(); }
  int32_t GetNCovariates() const { return static_cast<int32_t>(fvCovariates.size()); }
  // The value columns of the key: the covariates of the settings, then the
  // offset column when the offset is a variable.
  static std::vector<int32_t> ValueColumns(const QVR::QVRSettings& settings);

  // Writes the key of a record into words[0 … GetNWords() − 1].
  void Build(const MCCommon::Record& record, const int32_t* factorCodes, uint64_t* words) const;
  // The factor codes and the values of the value columns of a key.
  void Decode(const uint64_t* words, int32_t* factorCodes, double* covariates) const;

 private:
  qvrpackedint fPacker;
  std::vector<int32_t> fvCovariates;
};

// The value columns of a null model's key: only a variable offset.
std::vector<int32_t> NullModelColumns(const QVR::QVRSettings& settings);

// Binomial with a single-variable dependent. A record is usable when its
// response is present, not missing and truncates (value + 0.5) to 0 or 1.
// Subpopulations keep Σ weight × event indicator and Σ weight, weight =
// frequency × omega; rows carry the response as the exact code 0 or 1.
class QVRBIDep : public QVRBIStrategy {
 public:
  explicit QVRBIDep(const QVR::QVRSettings& settings);
  bool CheckRecord(MCCommon::RecordView record) const override;
  void Accumulate(const MCCommon::Record& record, const int32_t* factorCodes, const QVRRowResponse& row) override;
  void CompleteRow(QVRRowResponse& row) const override;
  int32_t GetNSubpopulations() const override { return fSubpopulations.GetSize(); }

  // Replay of subpopulation i (in order of first occurrence): its weighted
  // events and trials and the proportion events / trials.
  void GetSubpopulation(int32_t i, double& events, double& trials, double& proportion) const;
  // Its factor codes (all factors of the settings) and the values of its
  // value columns (QVRSubpopulationKey::ValueColumns).
  void GetSubpopulationValues(int32_t i, int32_t* factorCodes, double* covariates) const;

 protected:
  QVRBIDep(const QVR::QVRSettings& settings, bool nullModel);

 private:
  const QVR::QVRSettings& fSettings;
  int32_t fDepIndex;
  QVRSubpopulationKey fKey;
  QVRDictionary fSubpopulations;
  std::vector<uint64_t> fvKeyWords;  // scratch for one key
  std::vector<double> fvEvents;
  std::vector<double> fvTrials;
};

// The same without factors and covariates: one subpopulation.
// (Records with different offsets still form separate subpopulations.)
class QVRBIDepNullModel final : public QVRBIDep {
 public:
  explicit QVRBIDepNullModel(const QVR::QVRSettings& settings) : QVRBIDep(settings, true) {}
};

// Binomial with events/trials: the row's omega weight becomes omega × trials,
// the binomial variance of a proportion being μ(1 − μ)/trials.
class QVRBIRM final : public QVRBIStrategy {
 public:
  void CompleteRow(QVRRowResponse& row) const override { row.fOmegaWeight *= row.fTrials; }
};

// The response strategy for the settings: QVRBIDep or its null model for a
// binomial single dependent, QVRBIRM for events/trials, the multinomial
// strategies for the ordinal multinomial, the no-op base otherwise.
std::unique_ptr<QVRBIStrategy> CreateBIStrategy(const QVR::QVRSettings& settings);
