// The model component of an ordinary generalized linear model (no repeated
// measures). It owns the design matrix, the optimizer, the inference with its
// tests of one split group, and (QVRComponentBase) the fit result; it holds
// the settings by a pointer that must outlive it.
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

#include "component/QVRComponentBase.h"
#include "engine/design/QVRFactorTables.h"

class QVRDesignMatrix;
class QVROptimizerForQVRM;
class QVRInference;
class QVROmnibusTest;
class QVRTypeILRStats;
class QVRTypeIIILRStats;

class QVRAlgorithm final : public QVRComponentBase {
 public:
  explicit QVRAlgorithm(const QVR::QVRSettings* settings);
  ~QVRAlgorithm() override;
  QVRAlgorithm(const QVRAlgorithm&) = delete;
  QVRAlgorithm& operator=(const QVRAlgorithm&) = delete;

  // 1. no record: NoValidRecords, nothing else changes; 2. earlier data,
  // parameters and fitted objects are dropped; 3. the design matrix reads
  // every record; 4. the effect information; 5. the parameter list
  // (thresholds of the response categories with data but the last, or the
  // intercept, then one parameter per category combination of each effect).
  QVR::QVRStatus& ReadData(QVR::QVRStatus& status, MCCommon::MultiPassRecordIter* iterator) override;
  // Fit, post-estimation with the Lagrange multiplier test, parameter and
  // covariance statistics, effect tests, omnibus test (see Build's steps in
  // the source). A fit that finds every record invalid for the link is an
  // error even when the optimizer reported it as a warning; otherwise the
  // last model warning becomes the status.
  QVR::QVRStatus& Build(QVR::QVRStatus& status, MCCommon::MultiPassRecordIter* iterator) override;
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
  // Drops the fitted objects (optimizer and everything computed from it).
  void ResetFit();

  const QVRDesignMatrix* GetDesign() const override { return fpDesignMatrix.get(); }
  std::unique_ptr<const QVROutputStats> MakeOutputStats() const override;
  const QVRInferenceBase* GetFitInference() const override;
  std::unique_ptr<QVRScoreStats> MakeScorer() const override;
  bool IsGEE() const override { return false; }

  std::unique_ptr<QVRDesignMatrix> fpDesignMatrix;
  std::unique_ptr<QVROptimizerForQVRM> fpOptimizer;
  std::unique_ptr<QVRInference> fpInference;
  std::unique_ptr<QVROmnibusTest> fpOmnibusTest;
  std::unique_ptr<QVRTypeILRStats> fpTypeILRStats;
  std::unique_ptr<QVRTypeIIILRStats> fpTypeIIILRStats;
  QVRFactorTables fFactorTables;
  bool fbSkipPostEstimation = false;
  bool fbReportProgress = true;
  int32_t fOption = 0;
};
