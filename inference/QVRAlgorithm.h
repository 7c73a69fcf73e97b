// The model component of an ordinary generalized linear model (no repeated
// measures). It owns the design matrix, the optimizer, the inference with its
// tests and the output statistics of one split group; it holds the settings
// by a pointer that must outlive it.
//
// Life: created (status success, or InvalidSettings) → ReadData → Build →
// queried → deleted. Build may run again on the same records: it refits but
// reads the data only once. A failed step leaves the objects created before
// it, so that the status and the warning lists can still be read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/IQVRAlgorithm.h"
#include "engine/QVRCancelChecker.h"
#include "engine/design/QVRFactorTables.h"
#include "engine/design/QVRRegrParameter.h"
#include "engine/settings/QVRStatus.h"

class QVRDesignMatrix;
class QVROptimizerForQVRM;
class QVRInference;
class QVROmnibusTest;
class QVRScoreStats;
class QVRTypeILRStats;
class QVRTypeIIILRStats;
struct QVREmmeansResult;

// The effect information of a design matrix: per model effect its index, its
// first parameter, its number of parameters and their category combinations.
std::vector<QVREffectInfo> BuildEffectInfo(const QVRDesignMatrix& design);
// The developer display of an effect information list.
void DisplayEffectInfo(const MCComponentDisplay::DisplayContext& display, const std::vector<QVREffectInfo>& list);

class QVRAlgorithm final : public IQVRAlgorithm {
 public:
  explicit QVRAlgorithm(const QVR::QVRSettings* settings);
  ~QVRAlgorithm() override;
  QVRAlgorithm(const QVRAlgorithm&) = delete;
  QVRAlgorithm& operator=(const QVRAlgorithm&) = delete;

  // "QVRM Component Ver. 1.0".
  std::string GetVersion() const override;
  const QVR::QVRSettings* GetSettings() const override { return fpSettings; }
  // 1. no record: NoValidRecords, nothing else changes; 2. earlier data,
  // parameters and fitted objects are dropped; 3. the design matrix reads
  // every record; 4. the effect information; 5. the parameter list
  // (thresholds of the response categories with data but the last, or the
  // intercept, then one parameter per category combination of each effect).
  QVR::QVRStatus& ReadData(QVR::QVRStatus& status, MCCommon::MultiPassRecordIter* iterator) override;
  const std::vector<QVRRegrParameter>& GetRegrParameters() const override { return fvParameters; }
  bool IsDataRead() const override { return fbDataRead; }
  QVRDataSummary GetDataStats() const override;
  const std::vector<int32_t>& GetResponseCategories() const override { return fvResponseCategories; }
  // Fit, post-estimation with the Lagrange multiplier test, parameter and
  // covariance statistics, effect tests, omnibus test (see Build's steps in
  // the source). A fit that finds every record invalid for the link is an
  // error even when the optimizer reported it as a warning; otherwise the
  // last model warning becomes the status.
  QVR::QVRStatus& Build(QVR::QVRStatus& status, MCCommon::MultiPassRecordIter* iterator) override;
  bool IsModelBuilt() const override;
  QVR::QVRStatus& GetStatus(QVR::QVRStatus& status) const override { return status = fStatus; }
  const std::vector<QVREffectInfo>& GetEffectInfo() const override { return fvEffectInfo; }
  const GEEResults* GetGEEResults() const override { return nullptr; }
  // The result of request `index`, computed by Build: null, with the
  // component status ModelNotBuilt, before a build; null, with the warning
  // InvalidEmmeansIndex (detail 0: the index) in the marginal-means
  // warnings, for an index without a result. A request that failed has a
  // result with its error status and no cells.
  const QVREmmeansResult* GetEmmeans(int32_t index) override;
  // ModelNotBuilt unless built (stored as the component status); otherwise
  // success (stored), creating the statistics on first use.
  QVR::QVRStatus& GetOutputStats(QVR::QVRStatus& status, const QVROutputStats** outputStats) override;
  // ModelNotBuilt unless built. The scorer is made on first use from the
  // fit (estimates, covariance, scale, k, non-redundant parameters); a given
  // score type is set first, and one the scorer refuses is the error
  // InvalidScoreType, which also becomes the component status unless that
  // is an error already. Then the record's scores (QVRScoreStats::ScoreAll).
  QVR::QVRStatus& Score(QVR::QVRStatus& status, const MCCommon::Record& record, QVRScoreOutput* output,
                        const int32_t* scoreType) override;
  // The fitted model as a PMML document (QVRPMMLExporter): ModelNotBuilt
  // before a build, InvalidSettings without metadata, else the exporter's
  // status; stored as the component status. The estimates and covariance
  // are those of the output statistics, the df of each parameter that of
  // the fit's initial redundancy.
  QVR::QVRStatus& ExportPMML(QVR::QVRStatus& status, const QVRPMMLMetadata* metadata, std::ostream& output,
                             bool withCovariance) override;
  const QVR::QVRWarningList& GetModelWarnings() const override { return fvModelWarnings; }
  const QVR::QVRWarningList& GetEmmeansWarnings() const override { return fvEmmeansWarnings; }
  const QVR::QVRWarningList& GetTestWarnings() const override { return fvTestWarnings; }
  const QVROptimizer* GetOptimizer() const override;
  void SetOption(int32_t option) override { fOption = option; }
  void Display(const MCComponentDisplay::DisplayContext& display) const override;

  // For the repeated-measures component's inner model: skip inference, tests
  // and marginal means in Build; fit without progress reports.
  void SetSkipPostEstimation(bool skip) { fbSkipPostEstimation = skip; }
  void DisableProgress() { fbReportProgress = false; }

  int32_t GetOption() const { return fOption; }
  const QVRInference* GetInference() const { return fpInference.get(); }
  const QVROmnibusTest* GetOmnibusTest() const { return fpOmnibusTest.get(); }
  // The likelihood-ratio effect tests (null unless asked for and run).
  const QVRTypeILRStats* GetTypeILRStats() const { return fpTypeILRStats.get(); }
  const QVRTypeIIILRStats* GetTypeIIILRStats() const { return fpTypeIIILRStats.get(); }
  QVROptimizerForQVRM* GetFittedOptimizer() const { return fpOptimizer.get(); }
  const QVRDesignMatrix* GetDesignMatrix() const { return fpDesignMatrix.get(); }
  const QVRFactorTables& GetFactorTables() const { return fFactorTables; }
  // The host's stop request, polled once and then remembered.
  bool IsCancelled() { return fCancelChecker.IsCancelled(); }

 private:
  // The likelihood-ratio tests of the settings' analysis type (Type III,
  // then Type I); false after a stop request (in fStatus).
  bool ComputeLRTests();
  // Every marginal-means request of the settings, in order, from the fitted
  // estimates and their covariance; an incomplete design first passes over
  // the records for the factor combinations they hold.
  QVR::QVRStatus& ComputeMarginalMeans(QVR::QVRStatus& status, MCCommon::MultiPassRecordIter& iterator);
  // Drops the fitted objects (optimizer and everything computed from it).
  void ResetFit();

  const QVR::QVRSettings* fpSettings;  // not owned
  QVR::QVRStatus fStatus;
  std::unique_ptr<QVRDesignMatrix> fpDesignMatrix;
  std::unique_ptr<QVROptimizerForQVRM> fpOptimizer;
  std::unique_ptr<QVRInference> fpInference;
  std::unique_ptr<QVROutputStats> fpOutputStats;
  QVR::QVRWarningList fvModelWarnings;
  QVR::QVRWarningList fvTestWarnings;
  QVR::QVRWarningList fvEmmeansWarnings;
  std::vector<QVREffectInfo> fvEffectInfo;
  std::unique_ptr<QVROmnibusTest> fpOmnibusTest;
  std::unique_ptr<QVRScoreStats> fpScoreStats;
  std::unique_ptr<QVRTypeILRStats> fpTypeILRStats;
  std::unique_ptr<QVRTypeIIILRStats> fpTypeIIILRStats;
  std::vector<QVREmmeansResult> fvEmmeansResults;
  QVRFactorTables fFactorTables;
  std::vector<QVRRegrParameter> fvParameters;
  std::vector<int32_t> fvResponseCategories;
  bool fbDataRead = false;
  bool fbSkipPostEstimation = false;
  bool fbReportProgress = true;
  QVR::QVRCancelChecker fCancelChecker;
  int32_t fOption = 0;
};
