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

#include "component/GEEResults.h"
#include "component/QVRComponentBase.h"

class GEEDesignMatrix;
class GEEOptimizer;
class GEEInference;
class GEEGoodnessOfFit;
class QVRAlgorithm;

class GEEAlgorithm final : public QVRComponentBase {
 public:
  // `independence` (may be null) is the inner ordinary model on the same settings.
  GEEAlgorithm(const QVR::QVRSettings* settings, std::unique_ptr<QVRAlgorithm> independence);
  ~GEEAlgorithm() override;
  GEEAlgorithm(const GEEAlgorithm&) = delete;
  GEEAlgorithm& operator=(const GEEAlgorithm&) = delete;

  // Reads all records through a GEE design matrix (subjects, positions and
  // their checks), then the effect information and the parameter list.
  QVR::QVRStatus& ReadData(QVR::QVRStatus& status, MCCommon::MultiPassRecordIter* iterator) override;
  QVR::QVRStatus& Build(QVR::QVRStatus& status, MCCommon::MultiPassRecordIter* iterator) override;
  // The positions' labels, the subject counts, R and the criteria (null
  // before the data are read).
  const GEEResults* GetGEEResults() const override { return fbDataRead ? &fResults : nullptr; }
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
  void FillResults();

  const QVRDesignMatrix* GetDesign() const override;
  // The statistics of the tables from the inference (none without it): the
  // covariance and the effect tests (the generalized score tests with the
  // likelihood-ratio chi-square type) the settings chose.
  std::unique_ptr<const QVROutputStats> MakeOutputStats() const override;
  const QVRInferenceBase* GetFitInference() const override;
  // The basic statistics with the fit's own covariance.
  std::unique_ptr<QVRScoreStats> MakeScorer() const override;
  bool IsGEE() const override { return true; }

  std::unique_ptr<GEEDesignMatrix> fpDesignMatrix;
  std::unique_ptr<GEEOptimizer> fpOptimizer;
  std::unique_ptr<GEEInference> fpInference;
  std::unique_ptr<GEEGoodnessOfFit> fpGoodnessOfFit;
  std::unique_ptr<QVRAlgorithm> fpIndependence;
  GEEResults fResults;
};
