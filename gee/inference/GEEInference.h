// The inference of a GEE fit: the covariance of the estimates, the
// statistics of every parameter and the Wald tests of the model effects.
//
// Covariance (design coordinates, H⁻ the generalized inverse of the final
// information, M the robust middle matrix of the fit):
//   model-based  Σ = H⁻ (it carries the scale φ of the fit);
//   robust       Σ = H⁻ M H⁻ (the sandwich, free of φ), with rows and
//                columns of a diagonal below q·ε set to 0;
//   φ ≤ 0        Σ = 0.
// Both are formed (QIC needs the robust one whatever COVB says) and carried
// to the original scale as R Σ R′; the settings' fGEECovEstimator chooses
// the one reported and tested. A failed product is the warning
// ComputeCovarianceFailed.
//
// Effect tests: the L matrices of Type I and Type III (QVRModelEffectTestTypeI
// and III) built from the GEE information Σ f D′V⁻¹D in place of X′WX — the
// matrix the Fisher scoring of the estimating equations inverts, taken over
// every parameter with the aliased ones — and the Wald statistic of each
// under the chosen covariance.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/settings/QVRStatus.h"
#include "host/math/MCRectMatrix.h"
#include "host/math/MCSymMatrix.h"
#include "inference/QVRInferenceBase.h"
#include "inference/QVRModelTestStats.h"
#include "inference/QVRModelTests.h"
#include "inference/QVRRegrParameterStats.h"

class GEEOptimizer;
class QVRDefaultModelEffectTest;
struct QVREffectTestData;
namespace QVR {
class QVRSettings;
}
namespace MCComponentDisplay {
class DisplayContext;
}

class GEEInference final : public QVRInferenceBase {
 public:
  // The fit must have been estimated and its middle matrix computed; it must
  // outlive this object.
  explicit GEEInference(GEEOptimizer& fit);
  ~GEEInference() override;

  QVR::QVRStatus& ComputeCovariance(QVR::QVRStatus& status);
  // One record per regression parameter (the Wald statistics under the
  // chosen covariance; a redundant parameter has missing statistics), then
  // the scale (its value: a moment estimate, or the fixed value) and, for the
  // negative binomial, k.
  QVR::QVRStatus& ComputeParameterStats(QVR::QVRStatus& status);
  // The Wald tests of fAnalysisType; warnings of the effects go to `warnings`.
  QVR::QVRStatus& ComputeEffectTests(QVR::QVRStatus& status, QVR::QVRWarningList& warnings);
  // The generalized score tests (GEEModelEffectTestGSS) of every analysis
  // type whose Wald tests ran, on their L matrices; LMatrixNotExist (error)
  // when there are none. Warnings of the terms go to `warnings`.
  QVR::QVRStatus& ComputeScoreTests(QVR::QVRStatus& status, QVR::QVRWarningList& warnings);
  // The cross-product matrix the effect tests sweep: the information over
  // every parameter at the estimates, in the design's row coordinates (for
  // the ordinal multinomial on the original scale with its thresholds
  // summed into one location column).
  QVR::QVRStatus& BuildEffectTestData(QVR::QVRStatus& status, QVREffectTestData& data) const;

  // Original scale, regression parameters: both estimators whatever the
  // settings report.
  const MCSymMatrix& GetRobustCovariance() const { return fRobust; }
  const MCSymMatrix& GetModelCovariance() const { return fModel; }
  // The score tests (null when not computed).
  const QVRModelTestStats* GetTypeIScoreTestStats() const { return fpTypeIScore.get(); }
  const QVRModelTestStats* GetTypeIIIScoreTestStats() const { return fpTypeIIIScore.get(); }
  GEEOptimizer& GetFit() const { return fFit; }

  void Display(const MCComponentDisplay::DisplayContext& display) const;

 private:
  GEEOptimizer& fFit;
  MCSymMatrix fDesignRobust;
  MCSymMatrix fDesignModel;
  MCSymMatrix fRobust;
  MCSymMatrix fModel;
  std::unique_ptr<QVRModelTestStats> fpTypeIScore;
  std::unique_ptr<QVRModelTestStats> fpTypeIIIScore;
};
