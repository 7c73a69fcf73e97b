// The model component of a repeated-measures model (generalized estimating
// equations). It owns the GEE design matrix, the optimizer, the inference and
// the output statistics of one split group, and an independence model: an
// ordinary generalized linear model on the same settings whose fit gives the
// starting values and the information matrix of QIC. The settings are held
// by a pointer that must outlive the component.
//
// Build, in this order (each step while the status is not an error):
//  1. the data pass (first call only);
//  2. the starting values: the independence model's estimates and scale
//     (fitted without inference and without progress reports; its records
//     invalid for the link give the warning InvalidRecordsForLinkFunction,
//     its k becomes the negative binomial k), or, without it, the settings'
//     initial values; the optimizer fixes the redundant parameters there
//     (InitialValueFailed when it cannot);
//  3. the GEE iterations (GEEOptimizer), then the robust middle matrix and
//     QBetaI at the estimates;
//  4. the covariance and parameter statistics (GEEInference), the Wald tests
//     of fAnalysisType under the chosen covariance, and with the
//     likelihood-ratio chi-square type the generalized score tests;
//  5. QIC and QICC (not for the ordinal multinomial);
//  6. a good fit reports its last warning as the status.
// An independence model whose own fit failed gives its error as the status.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/IQVRAlgorithm.h"
#include "engine/QVRCancelChecker.h"
#include "engine/settings/QVRStatus.h"
#include "gee/algorithm/GEEResults.h"
#include "inference/emmeans/QVREmmeansResult.h"

class GEEDesignMatrix;
class GEEOptimizer;
class GEEInference;
class GEEGoodnessOfFit;
class QVRAlgorithm;
class QVRScoreStats;

class GEEAlgorithm final : public IQVRAlgorithm {
 public:
  // `independence` (may be null) is the inner ordinary model on the same settings.
  GEEAlgorithm(const QVR::QVRSettings* settings, std::unique_ptr<QVRAlgorithm> independence);
  ~GEEAlgorithm() override;
  GEEAlgorithm(const GEEAlgorithm&) = delete;
  GEEAlgorithm& operator=(const GEEAlgorithm&) = delete;

  std::string GetVersion() const override;
  const QVR::QVRSettings* GetSettings() const override { return fpSettings; }
  // Reads all records through a GEE design matrix (subjects, positions and
  // their checks), then the effect information and the parameter list.
  QVR::QVRStatus& ReadData(QVR::QVRStatus& status, MCCommon::MultiPassRecordIter* iterator) override;
  const std::vector<QVRRegrParameter>& GetRegrParameters() const override { return fvParameters; }
  bool IsDataRead() const override { return fbDataRead; }
  QVRDataSummary GetDataStats() const override;
  const std::vector<int32_t>& GetResponseCategories() const override { return fvResponseCategories; }
  QVR::QVRStatus& Build(QVR::QVRStatus& status, MCCommon::MultiPassRecordIter* iterator) override;
  bool IsModelBuilt() const override;
  QVR::QVRStatus& GetStatus(QVR::QVRStatus& status) const override { return status = fStatus; }
  const std::vector<QVREffectInfo>& GetEffectInfo() const override { return fvEffectInfo; }
  // The positions' labels, the subject counts, R and the criteria (null
  // before the data are read).
  const GEEResults* GetGEEResults() const override { return fbDataRead ? &fResults : nullptr; }
  // The marginal means of request `index`, computed in Build with the
  // chosen covariance (robust or model-based); ModelNotBuilt before a
  // build, null with the warning InvalidEmmeansIndex (detail 0: the index)
  // outside the requests.
  const QVREmmeansResult* GetEmmeans(int32_t index) override;
  QVR::QVRStatus& GetOutputStats(QVR::QVRStatus& status, const QVROutputStats** outputStats) override;
  // Casewise scores of one record (the basic statistics only: predicted
  // values with their standard errors from the fit's covariance, raw and
  // Pearson residuals); ModelNotBuilt before a build, InvalidScoreType for a
  // type the scorer refuses (an extended statistic), NoScoreSettings
  // without a valid type.
  QVR::QVRStatus& Score(QVR::QVRStatus& status, const MCCommon::Record& record, QVRScoreOutput* output,
                        const int32_t* scoreType) override;
  // The fitted model as a PMML document (modelName and algorithmName "GEE",
  // the covariance robust or model-based as fitted): ModelNotBuilt before a
  // build, InvalidSettings without metadata, else the exporter's status;
  // stored as the component status.
  QVR::QVRStatus& ExportPMML(QVR::QVRStatus& status, const QVRPMMLMetadata* metadata, std::ostream& output,
                             bool withCovariance) override;
  const QVR::QVRWarningList& GetModelWarnings() const override { return fvModelWarnings; }
  const QVR::QVRWarningList& GetEmmeansWarnings() const override { return fvEmmeansWarnings; }
  const QVR::QVRWarningList& GetTestWarnings() const override { return fvTestWarnings; }
  const QVROptimizer* GetOptimizer() const override;
  void SetOption(int32_t) override {}
  void Display(const MCComponentDisplay::DisplayContext& display) const override;

  const GEEOptimizer* GetGEEOptimizer() const { return fpOptimizer.get(); }
  const GEEInference* GetInference() const { return fpInference.get(); }
  const GEEGoodnessOfFit* GetGoodnessOfFit() const { return fpGoodnessOfFit.get(); }
  const GEEDesignMatrix* GetDesignMatrix() const { return fpDesignMatrix.get(); }
  const QVRAlgorithm* GetIndependenceModel() const { return fpIndependence.get(); }

 private:
  // Drops everything computed by a fit.
  void ResetFit();
  // Step 2: the starting vector (original scale, φ appended); false with
  // the status set when there is none.
  bool InitialValues(QVR::QVRStatus& status, MCCommon::MultiPassRecordIter* iterator, std::vector<double>& initial);
  // Steps 4 and 5.
  void PostEstimation();
  void ComputeCriteria();
  // Every marginal-means request from the estimates and the covariance of
  // the fit; an incomplete design first passes over the records for the
  // factor combinations they hold.
  QVR::QVRStatus& ComputeMarginalMeans(QVR::QVRStatus& status);
  void FillResults();

  const QVR::QVRSettings* fpSettings;  // not owned
  QVR::QVRStatus fStatus;
  std::unique_ptr<GEEDesignMatrix> fpDesignMatrix;
  std::unique_ptr<GEEOptimizer> fpOptimizer;
  std::unique_ptr<GEEInference> fpInference;
  std::unique_ptr<GEEGoodnessOfFit> fpGoodnessOfFit;
  std::unique_ptr<QVROutputStats> fpOutputStats;
  std::unique_ptr<QVRScoreStats> fpScoreStats;
  std::unique_ptr<QVRAlgorithm> fpIndependence;
  QVR::QVRWarningList fvModelWarnings;
  QVR::QVRWarningList fvTestWarnings;
  QVR::QVRWarningList fvEmmeansWarnings;
  std::vector<QVRRegrParameter> fvParameters;
  std::vector<int32_t> fvResponseCategories;
  std::vector<QVREffectInfo> fvEffectInfo;
  std::vector<QVREmmeansResult> fvEmmeansResults;
  GEEResults fResults;
  QVR::QVRCancelChecker fCancelChecker;
  bool fbDataRead = false;
};
