// What the inference of either fit (ordinary or repeated-measures) reports
// in the same form: the statistics of every parameter, the reported
// covariance of the estimates (robust or model-based, original scale) with
// its correlation matrix, the Wald tests of the model effects with the
// tester that ran them, and the general estimable function. The two
// inference classes compute these their own way and share their storage and
// accessors here.
#pragma once

#include <memory>
#include <vector>

#include "host/math/MCRectMatrix.h"
#include "host/math/MCSymMatrix.h"
#include "inference/QVRModelTestStats.h"
#include "inference/QVRModelTests.h"
#include "inference/QVRRegrParameterStats.h"

namespace QVR {
class QVRSettings;
}

class QVRInferenceBase {
 public:
  virtual ~QVRInferenceBase();
  QVRInferenceBase(const QVRInferenceBase&) = delete;
  QVRInferenceBase& operator=(const QVRInferenceBase&) = delete;

  // The reported covariance is the robust (sandwich) one.
  bool IsRobust() const { return fbRobust; }
  const std::vector<QVRRegrParameterStats>& GetParameterStats() const { return fvParamStats; }
  // Original scale, regression parameters.
  const MCSymMatrix& GetCovariance() const { return fCovariance; }
  const MCSymMatrix& GetCorrelation() const { return fCorrelation; }
  // The Wald tests (null when not run).
  const QVRModelTestStats* GetTypeIModelTestStats() const { return fpTypeIModelTestStats.get(); }
  const QVRModelTestStats* GetTypeIIIModelTestStats() const { return fpTypeIIIModelTestStats.get(); }
  const QVRModelTests* GetTester() const { return fpTester.get(); }
  const MCRectMatrix& GetGEFMatrix() const { return fGEF; }

 protected:
  QVRInferenceBase(const QVR::QVRSettings& settings, bool robust) : fSettings(settings), fbRobust(robust) {}

  const QVR::QVRSettings& fSettings;
  bool fbRobust;
  std::vector<QVRRegrParameterStats> fvParamStats;
  MCSymMatrix fCovariance;
  MCSymMatrix fCorrelation;
  std::unique_ptr<QVRModelTests> fpTester;
  std::unique_ptr<QVRModelTestStats> fpTypeIModelTestStats;
  std::unique_ptr<QVRModelTestStats> fpTypeIIIModelTestStats;
  MCRectMatrix fGEF;
};
