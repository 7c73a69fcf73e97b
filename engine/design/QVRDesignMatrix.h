// The design matrix: owner of the record stream of one split group.
//
// In a first pass (ReadRecords) it validates every record, gathers the data
// summaries (QVRDataStats, QVRFactorCounts, QVREventsCount), learns which
// category combinations of every effect occur and assigns the parameter
// positions. From then on it turns any record into a design-matrix row
// (GetRow) for the likelihood passes and for scoring.
//
// Parameter positions. Ordinary models: position 0 is the intercept when the
// model has one; each effect follows at the running position. Ordinal
// multinomial: the first c − 1 positions are the thresholds between the c
// response categories that received weight, then the effects. An effect has
// one position per observed category combination of its factors (1 for a
// covariate-only effect), numbered in lexicographic order of the codes.
//
// Row layout. Ordinary rows have one element per parameter position. An
// ordinal multinomial row has a leading threshold slot (value 1) followed by
// the effect values: row element k ≥ 1 belongs to parameter c − 2 + k
// (GetParamOfRowPosition). QVRDesignMatrixEffect::GetStart is always a row
// position.
//
// Data transformation (settings fbDataTransform). Every effect column j of
// the row is replaced by (x_j − c_j)/s_j, the same affine map for every
// record (so the zeros of a factor column become −c_j/s_j): the transformed
// design is X̃ = (X − 1c′)S⁻¹, and the fitted coefficients carry back to the
// original scale through R (β = Rβ̃) while gradients and Hessians carry with
// T = R⁻¹ (H = T′H̃T). For the normal distribution with identity link and an
// intercept the response is centered as well (dependent and offset minus the
// dependent's mean), which leaves β unchanged and shifts the fitted means;
// GetResponseShift tells scoring what to add back.
#pragma once

#include "host/math/MCComponentDisplay.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/design/QVRBIStrategy.h"
#include "engine/design/QVRDataStats.h"
#include "engine/design/QVRDesignMatrixEffect.h"
#include "engine/design/QVRDesignMatrixRow.h"
#include "engine/design/QVRDesignMatrixStrategies.h"
#include "engine/design/QVRFactorCounts.h"
#include "engine/design/QVRRegrParameter.h"
#include "engine/settings/QVRStatus.h"
#include "engine/design/QVRSparseRow.h"
#include "engine/passes/QVRAccumulationMap.h"
#include "host/math/MCRecordIterator.h"
#include "host/math/MCRectMatrix.h"

namespace QVR {
class QVRSettings;
}

// The summary block of the first pass.
struct QVRDataSummary {
  const QVRDataStats* fpDataStats = nullptr;
  const QVRFactorCounts* fpFactorCounts = nullptr;
  const QVREventsCount* fpEventsCount = nullptr;
};

class QVRDesignMatrix {
 public:
  explicit QVRDesignMatrix(const QVR::QVRSettings& settings);
  virtual ~QVRDesignMatrix();
  QVRDesignMatrix(const QVRDesignMatrix&) = delete;
  QVRDesignMatrix& operator=(const QVRDesignMatrix&) = delete;

  // Validates the record and, when valid, fills the row. skipResponse leaves
  // the response, weights and response strategy out of the check (scoring);
  // response fields that fail their own check are then missing.
  virtual QVR::QVRStatus& GetRow(QVR::QVRStatus& status, const MCCommon::Record& record, QVRDesignMatrixRow& row,
                                 bool skipResponse) const;
  // Starts a new pass of the iterator; false when there is none or it refuses.
  virtual bool NewPass();
  // First-pass work for one record: success, or the warning InvalidRecords.
  virtual QVR::QVRStatus& ProcessRecord(QVR::QVRStatus& status, const MCCommon::Record& record);
  // Success, or the warning InvalidRecords.
  virtual QVR::QVRStatus& ValidateRecord(QVR::QVRStatus& status, const MCCommon::Record& record,
                                         bool skipResponse) const;

  // The first pass over all records of the iterator (which the design matrix
  // keeps, not owned, for its later passes).
  QVR::QVRStatus& ReadRecords(QVR::QVRStatus& status, MCCommon::MultiPassRecordIter* iterator);
  void SetIterator(MCCommon::MultiPassRecordIter* iterator) { fpIterator = iterator; }
  MCCommon::MultiPassRecordIter* GetIterator() const { return fpIterator; }

  // The sparse row of a record (engine/design/QVRSparseRow.h) for the data
  // passes: false when the record is invalid (the same checks as
  // ValidateRecord with the response, then IsRecordAccepted); otherwise the
  // row is filled, with fbInvalid set when an effect value could not be
  // formed. Reads nothing but the design matrix's fixed state and the row's
  // own scratch, so it may run on several threads at once, one row each.
  bool GetSparseRow(MCCommon::RecordView record, QVRSparseRow& row) const;
  // Sizes a sparse row (and its scratch) for this design matrix, after the
  // first pass.
  void PrepareSparseRow(QVRSparseRow& row) const;
  // The map between the transformed design's coefficients and the
  // accumulation coordinates of the sparse rows (the identity without the
  // data transformation); set by the first pass.
  const QVRAccumulationMap& GetAccumulationMap() const { return fAccumulationMap; }

  // Reads the next valid row of the current pass. False at the end of the
  // data, or with status set to the error CantReadFile when the data could
  // not be read. Invalid records are skipped (they were counted in the first
  // pass).
  bool NextRow(QVR::QVRStatus& status, QVRDesignMatrixRow& row) const;

  const QVR::QVRSettings& GetSettings() const { return fSettings; }
  int32_t GetNRecords() const { return fNRecords; }
  int32_t GetNCompleteRecords() const { return fNComplete; }
  double GetSumWeights() const { return fSumWeights; }
  double GetTotalTrials() const { return fTotalTrials; }
  int32_t GetParamSize() const { return fParamSize; }
  int32_t GetRowSize() const { return fRowSize; }
  // Thresholds of the ordinal multinomial (response categories with weight − 1); 0 otherwise.
  int32_t GetNThresholds() const { return fNThresholds; }
  bool IsMultinomial() const { return fbMultinomial; }
  bool HasIntercept() const { return fbIntercept; }
  int32_t GetParamOfRowPosition(int32_t k) const { return fbMultinomial ? fNThresholds - 1 + k : k; }
  int32_t GetNEffects() const { return static_cast<int32_t>(fvEffects.size()); }
  const QVRDesignMatrixEffect& GetEffect(int32_t i) const { return *fvEffects[i]; }
  // First parameter position of effect i.
  int32_t GetEffectParamStart(int32_t i) const { return GetParamOfRowPosition(fvEffects[i]->GetStart()); }

  QVRDataSummary GetDataStats() const { return {&fDataStats, &fFactorCounts, &fEventsCount}; }
  const QVRDataStats& GetDataStatistics() const { return fDataStats; }
  const QVRFactorCounts& GetFactorCounts() const { return fFactorCounts; }
  const QVRFactorCounts& GetEffectFactorCounts() const { return fEffectFactorCounts; }
  const QVREventsCount& GetEventsCount() const { return fEventsCount; }
  const QVRBIStrategy& GetResponseStrategy() const { return *fpBIStrategy; }
  // Subpopulations of the binomial single dependent or ordinal multinomial.
  int32_t GetNSubpopulations() const { return fpBIStrategy->GetNSubpopulations(); }
  // Replays subpopulation i (binomial single dependent or ordinal
  // multinomial) as a row: the effect values and offset of its predictor
  // values; for the binomial the dependent is its proportion of events, events
  // and trials are the weighted sums (weight f·ω), the frequency weight is 1
  // and the omega weight the weighted trials; for the multinomial the weights
  // fill categoryWeights (one per observed category) and total. Fails
  // (warning InvalidRecords) for another model or an index out of range.
  QVR::QVRStatus& GetSubpopulationRow(QVR::QVRStatus& status, int32_t i, QVRDesignMatrixRow& row,
                                      std::vector<double>& categoryWeights, double& total) const;
  // Response codes of the ordinal multinomial that received weight.
  const std::vector<int32_t>& GetResponseCategories() const { return fvResponseCategories; }
  // One description per parameter position.
  std::vector<QVRRegrParameter> GetRegrParameters() const;
  // True when every effect has all its category combinations observed.
  bool IsComplete() const;

  bool IsTransformed() const { return fbTransform; }
  bool IsResponseCentered() const { return fbCenterResponse; }
  // What scoring adds back to η and μ of a centered response (0 otherwise).
  double GetResponseShift() const { return fResponseShift; }
  // Center and scale of the column of parameter position j (0 and 1 for the
  // intercept, the thresholds and untransformed data).
  double GetCenter(int32_t j) const { return fvCenters[j]; }
  double GetScale(int32_t j) const { return fvScales[j]; }
  // β_original = R β_transformed; T = R⁻¹ (both p × p; identities when untransformed).
  const MCRectMatrix& GetTransformR() const { return fR; }
  const MCRectMatrix& GetTransformT() const { return fT; }

  void Display(const MCComponentDisplay::DisplayContext& display) const;

 protected:
  // Further checks of a derived design matrix on the sparse-row path (which
  // does not call the virtual ValidateRecord). Like GetSparseRow it may run
  // on several threads at once: it must read only fixed state.
  virtual bool IsRecordAccepted(MCCommon::RecordView record) const { return true; }

 private:
  // Category codes of every factor of the settings into codes; false when
  // one is missing or out of range.
  bool ReadCodes(MCCommon::RecordView record, int32_t* codes) const;
  // The checks of ValidateRecord, with the factor codes into codes.
  bool IsValid(MCCommon::RecordView record, bool skipResponse, int32_t* codes) const;
  void FillResponse(MCCommon::RecordView record, QVRRowResponse& row, bool skipResponse) const;
  QVR::QVRStatus& FinishFirstPass(QVR::QVRStatus& status);
  void BuildTransformMaps();

  const QVR::QVRSettings& fSettings;
  std::vector<int32_t> fvFactors;
  std::vector<int32_t> fvFactorSizes;
  std::vector<int32_t> fvCovariates;
  int32_t fMaxVarIndex = -1;

  std::unique_ptr<IQVRDPStrategy> fpDPStrategy;
  std::unique_ptr<IQVRFWStrategy> fpFWStrategy;
  std::unique_ptr<IQVROWStrategy> fpOWStrategy;
  std::unique_ptr<IQVROFStrategy> fpOFStrategy;
  std::unique_ptr<QVRBIStrategy> fpBIStrategy;

  QVRFactorCounts fFactorCounts;        // all factors and the response categories
  QVRFactorCounts fEffectFactorCounts;  // the factors that occur in effects
  std::vector<int32_t> fvEffectFactorSlots;
  std::vector<int32_t> fvEffectCodes;
  QVREventsCount fEventsCount;
  QVRDataStats fDataStats;
  MCCommon::MultiPassRecordIter* fpIterator = nullptr;

  int32_t fNRecords = 0;
  int32_t fNComplete = 0;
  double fSumWeights = 0.0;
  int32_t fParamSize = 0;
  int32_t fRowSize = 0;
  int32_t fNThresholds = 0;
  double fTotalTrials = 0.0;
  double fCurrentWeight = 1.0;

  std::vector<std::unique_ptr<QVRDesignMatrixEffect>> fvEffects;
  std::vector<int32_t> fvResponseCategories;
  bool fbMultinomial = false;
  bool fbTransform = false;
  bool fbCenterResponse = false;
  bool fbIntercept = false;
  double fResponseShift = 0.0;
  std::vector<double> fvCenters;
  std::vector<double> fvScales;
  std::vector<double> fvBaseRow;  // the row of a record whose effect values are all 0
  MCRectMatrix fR;
  MCRectMatrix fT;
  QVRAccumulationMap fAccumulationMap;

  mutable std::vector<int32_t> fvCodes;
  std::vector<int32_t> fvReplayColumns;
  mutable MCCommon::Record fReplayRecord;
  mutable std::vector<double> fvReplayValues;
  mutable QVRDesignMatrixRow fScratchRow;
};
