// The model component's one interface. The front end creates a component per
// split group through the factory (CreateAlgorithm), gives it the encoded
// records, asks it to build the model and reads everything it reports through
// these operations. Nothing is thrown across the interface: operations that
// can fail report a QVRStatus, returned through the caller's status object.
// Results handed out stay owned by the component and are valid while it lives.
// Only ReadData and Build change the component; everything a fit found is in
// its result (GetFitResult), which the getters read.
//
// Slots, in order: destructor, GetVersion, GetSettings, ReadData,
// GetRegrParameters, IsDataRead, GetDataStats, GetResponseCategories, Build,
// IsModelBuilt, GetStatus, GetEffectInfo, GetFitResult, GetGEEResults,
// GetEmmeans, GetOutputStats, Score, ExportPMML, GetModelWarnings,
// GetEmmeansWarnings, GetTestWarnings, GetOptimizer, SetOption, Display.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/design/QVRDesignMatrix.h"
#include "engine/design/QVRRegrParameter.h"
#include "engine/settings/QVRStatus.h"
#include "host/math/MCRecord.h"
#include "host/math/MCRecordIterator.h"

namespace QVR {
class QVRSettings;
}
namespace MCComponentDisplay {
class DisplayContext;
}
class QVROptimizer;
class QVROutputStats;      // fit statistics and tests (inference)
class QVRFitResult;        // what one fit found (component)
struct QVREmmeansResult;   // the result of one marginal-means request (inference)
struct QVRScoreOutput;     // the casewise scores of one record (inference)
class QVRPMMLMetadata;     // what the front end knows of the model's variables (export)
struct GEEResults;         // what only a repeated-measures model reports (gee)

// One model effect as the component reports it: its index in the settings,
// the position of its first parameter, its number of parameters and, for each
// parameter, the category combination of the effect's factors it stands for.
struct QVREffectInfo {
  int32_t fEffectIndex = 0;
  int32_t fFirstParameter = 0;
  int32_t fNValues = 0;
  std::vector<std::vector<int32_t>> fvCombinations;
};

class IQVRAlgorithm {
 public:
  virtual ~IQVRAlgorithm() = default;
  // The component's version text.
  virtual std::string GetVersion() const = 0;
  virtual const QVR::QVRSettings* GetSettings() const = 0;
  // Reads and encodes all records: the design matrix, the effect information
  // and the parameter list. NoValidRecords (nothing changed) for an iterator
  // without records.
  virtual QVR::QVRStatus& ReadData(QVR::QVRStatus& status, MCCommon::MultiPassRecordIter* iterator) = 0;
  virtual const std::vector<QVRRegrParameter>& GetRegrParameters() const = 0;
  virtual bool IsDataRead() const = 0;
  virtual QVRDataSummary GetDataStats() const = 0;
  // The response categories that received a threshold (ordinal multinomial).
  virtual const std::vector<int32_t>& GetResponseCategories() const = 0;
  // Fits the model and computes every requested statistic.
  virtual QVR::QVRStatus& Build(QVR::QVRStatus& status, MCCommon::MultiPassRecordIter* iterator) = 0;
  virtual bool IsModelBuilt() const = 0;
  virtual QVR::QVRStatus& GetStatus(QVR::QVRStatus& status) const = 0;
  virtual const std::vector<QVREffectInfo>& GetEffectInfo() const = 0;
  // The result of the last Build that ran a fit (null before one): its
  // statistics, stopping reason, case validity, general estimable function.
  virtual const QVRFitResult* GetFitResult() const = 0;
  // Null for an ordinary model.
  virtual const GEEResults* GetGEEResults() const = 0;
  // The result of marginal-means request `index`, or null when it fails.
  virtual const QVREmmeansResult* GetEmmeans(int32_t index) const = 0;
  // ModelNotBuilt unless the model is built; the statistics otherwise.
  virtual QVR::QVRStatus& GetOutputStats(QVR::QVRStatus& status, const QVROutputStats** outputStats) const = 0;
  // Scores of one record into *output; scoreType (may be null: keep the
  // last one) is the bit set of the statistics asked for.
  virtual QVR::QVRStatus& Score(QVR::QVRStatus& status, const MCCommon::Record& record, QVRScoreOutput* output,
                                const int32_t* scoreType) = 0;
  // The fitted model as a PMML document, with the covariance matrix of the
  // estimates when withCovariance.
  virtual QVR::QVRStatus& ExportPMML(QVR::QVRStatus& status, const QVRPMMLMetadata* metadata, std::ostream& output,
                                     bool withCovariance) const = 0;
  virtual const QVR::QVRWarningList& GetModelWarnings() const = 0;
  virtual const QVR::QVRWarningList& GetEmmeansWarnings() const = 0;
  virtual const QVR::QVRWarningList& GetTestWarnings() const = 0;
  virtual const QVROptimizer* GetOptimizer() const = 0;
  virtual void SetOption(int32_t option) = 0;
  virtual void Display(const MCComponentDisplay::DisplayContext& display) const = 0;
};
