// What the two model components (ordinary and repeated-measures) have in
// common: the settings, the component status, the warning lists, the
// parameters and effects the data pass found, the fit result, and every
// operation that reads a fit the same way whatever fitted it — the
// statistics, the marginal means, the casewise scores and the model file.
// A derived component reads the data, fits, and says through the hooks below
// how its statistics, its scorer and its model file are made.
//
// Only ReadData and Build change the component status; the getters read it
// and the fit result, and Score and ExportPMML report through the caller's
// status alone (their failure does not undo the fit).
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "component/QVRFitResult.h"
#include "engine/IQVRAlgorithm.h"
#include "engine/QVRCancelChecker.h"
#include "engine/settings/QVRStatus.h"

class QVRDesignMatrix;
class QVRInferenceBase;
class QVRScoreStats;

// The effect information of a design matrix: per model effect its index, its
// first parameter, its number of parameters and their category combinations.
std::vector<QVREffectInfo> BuildEffectInfo(const QVRDesignMatrix& design);
// The developer display of an effect information list.
void DisplayEffectInfo(const MCComponentDisplay::DisplayContext& display, const std::vector<QVREffectInfo>& list);

class QVRComponentBase : public IQVRAlgorithm {
 public:
  ~QVRComponentBase() override;
  QVRComponentBase(const QVRComponentBase&) = delete;
  QVRComponentBase& operator=(const QVRComponentBase&) = delete;

  // "QVRM Component Ver. 1.0".
  std::string GetVersion() const override;
  const QVR::QVRSettings* GetSettings() const override { return fpSettings; }
  const std::vector<QVRRegrParameter>& GetRegrParameters() const override { return fvParameters; }
  bool IsDataRead() const override { return fbDataRead; }
  QVRDataSummary GetDataStats() const override;
  const std::vector<int32_t>& GetResponseCategories() const override { return fvResponseCategories; }
  // The fit ended without an error and the optimizer finished its estimation.
  bool IsModelBuilt() const override;
  QVR::QVRStatus& GetStatus(QVR::QVRStatus& status) const override { return status = fStatus; }
  const std::vector<QVREffectInfo>& GetEffectInfo() const override { return fvEffectInfo; }
  const QVRFitResult* GetFitResult() const override { return fpResult.get(); }
  // Null: only a repeated-measures model has them.
  const GEEResults* GetGEEResults() const override { return nullptr; }
  // The result of request `index`: null before a model is built and for an
  // index without a result.
  const QVREmmeansResult* GetEmmeans(int32_t index) const override;
  // ModelNotBuilt, with null statistics, unless a model with statistics was
  // built; success otherwise.
  QVR::QVRStatus& GetOutputStats(QVR::QVRStatus& status, const QVROutputStats** outputStats) const override;
  // ModelNotBuilt unless built. The scorer is made on first use from the
  // fit (MakeScorer); then the record's scores (QVRScoreStats::ScoreRecord).
  QVR::QVRStatus& Score(QVR::QVRStatus& status, const MCCommon::Record& record, QVRScoreOutput* output,
                        const int32_t* scoreType) override;
  // The fitted model as a PMML document (QVRPMMLExporter): ModelNotBuilt
  // before a build, InvalidSettings without metadata, else the exporter's
  // status. The estimates and covariance are those of the output
  // statistics, the df of each parameter that of the fit's initial
  // redundancy.
  QVR::QVRStatus& ExportPMML(QVR::QVRStatus& status, const QVRPMMLMetadata* metadata, std::ostream& output,
                             bool withCovariance) const override;
  const QVR::QVRWarningList& GetModelWarnings() const override { return fvModelWarnings; }
  const QVR::QVRWarningList& GetEmmeansWarnings() const override { return fvEmmeansWarnings; }
  const QVR::QVRWarningList& GetTestWarnings() const override { return fvTestWarnings; }

 protected:
  explicit QVRComponentBase(const QVR::QVRSettings* settings);

  // The design matrix of the data pass (null before it).
  virtual const QVRDesignMatrix* GetDesign() const = 0;
  // The statistics of the tables from the fit, its inference and its tests
  // (only called for a built model); null when the fit has none.
  virtual std::unique_ptr<const QVROutputStats> MakeOutputStats() const = 0;
  // The inference of the fit (null before one): the general estimable
  // function and whether the reported covariance is the robust one.
  virtual const QVRInferenceBase* GetFitInference() const = 0;
  // The casewise scorer of the fit.
  virtual std::unique_ptr<QVRScoreStats> MakeScorer() const = 0;
  // Whether the model is a repeated-measures one (the model file says so).
  virtual bool IsGEE() const = 0;

  // The records' parameters, effects and response categories after a data
  // pass through `design`.
  void TakeDataPass(const QVRDesignMatrix& design);
  // Drops the data pass's lists and everything a fit left.
  void ResetData();
  // Drops what the previous fit left (the result, the scorer, the warnings).
  void ResetResult();
  // The statistics of a built model, made once after its tests: the marginal
  // means and the result read them.
  const QVROutputStats* MakeStatsOnce();
  // Every marginal-means request of the settings from the statistics (made
  // here when not yet), with `records` for an incomplete design's factor
  // combinations.
  QVR::QVRStatus& ComputeMarginalMeans(QVR::QVRStatus& status, MCCommon::MultiPassRecordIter& records);
  // The fit result, at the end of Build: the statistics (when the model was
  // built), the stopping reason and the case validity of the optimizer, the
  // general estimable function, k and the marginal means.
  void FinishResult();

  const QVR::QVRSettings* fpSettings;  // not owned
  QVR::QVRStatus fStatus;
  QVR::QVRWarningList fvModelWarnings;
  QVR::QVRWarningList fvTestWarnings;
  QVR::QVRWarningList fvEmmeansWarnings;
  std::vector<QVRRegrParameter> fvParameters;
  std::vector<int32_t> fvResponseCategories;
  std::vector<QVREffectInfo> fvEffectInfo;
  QVR::QVRCancelChecker fCancelChecker;
  bool fbDataRead = false;

 private:
  std::unique_ptr<const QVROutputStats> fpStats;  // until the result takes it
  std::vector<QVREmmeansResult> fvEmmeansResults;  // until the result takes them
  std::unique_ptr<const QVRFitResult> fpResult;
  std::unique_ptr<QVRScoreStats> fpScoreStats;
};
