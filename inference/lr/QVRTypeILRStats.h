// Type I likelihood-ratio tests of the model effects: the nested models
// M₀ ⊂ M₁ ⊂ … ⊂ M_q are fitted in turn (M₀ holds only the intercept or the
// thresholds, or nothing; M_j adds the j-th effect; M_q is the full model
// again), and effect j is tested by M_j against M_{j−1}.
//
// DoTypeILRTests: each model is a complete fit (the optimizer in test mode:
// only the log-likelihood criterion, with the tests' tolerance) on the same
// records as the full model, with the same data roles (so the same records
// are valid), without the user's initial values (they belong to the full
// model's parameters). Its iterations go to the settings' Type I listener,
// marked with the model's index. With the deviance or Pearson scale each
// model is post-estimated at the full model's φ̂. A model whose fit fails
// (every record invalid for the link, an error, a zero scale: ScaleIsZero)
// has no log-likelihood, and the tests that use it keep missing values with
// its status. Test j: df = (non-redundant parameters of M_j) − (those of
// M_{j−1}), then QVRLRTestResult (0 on 0 df when the effect adds nothing).
// When no test could be made the status is NoValidLRTests; a stop request
// returns the cancelled status.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/settings/QVRStatus.h"
#include "host/math/MCMV.h"
#include "inference/lr/QVRLRTestResult.h"

class QVROptimizerForQVRM;
namespace MCComponentDisplay {
class DisplayContext;
}

// One model of the nested sequence.
struct QVRNestedModelFit {
  double fLogLikelihood = MCMV::gMissingValue;  // kernel, at the scale of the tests
  int32_t fNParameters = 0;                     // non-redundant parameters
  QVR::QVRStoppingCriterion fStopping = QVR::QVRStoppingCriterion::NoneSatisfied;
  bool fbInvalidCases = false;
  QVR::QVRStatus fStatus;                       // OK, the fit's last warning, or why it failed
};

class QVRTypeILRStats {
 public:
  int32_t GetNEffects() const { return static_cast<int32_t>(fvTests.size()); }
  // Test of effect j (0-based: M_{j+1} against M_j).
  const QVRLRTestResult& GetTest(int32_t effect) const { return fvTests[static_cast<size_t>(effect)]; }
  // Model j of the sequence (0 … q).
  int32_t GetNModels() const { return static_cast<int32_t>(fvModels.size()); }
  const QVRNestedModelFit& GetModel(int32_t j) const { return fvModels[static_cast<size_t>(j)]; }
  const QVR::QVRStatus& GetStatus() const { return fStatus; }

  void Display(const MCComponentDisplay::DisplayContext& display) const;

 private:
  friend QVR::QVRStatus& DoTypeILRTests(QVR::QVRStatus& status, QVROptimizerForQVRM& fit, double nu,
                                        QVRTypeILRStats& result);
  std::vector<QVRLRTestResult> fvTests;
  std::vector<QVRNestedModelFit> fvModels;
  QVR::QVRStatus fStatus;
};

// The tests of every effect of the fitted and post-estimated `fit`; ν its
// residual degrees of freedom (for the F versions).
QVR::QVRStatus& DoTypeILRTests(QVR::QVRStatus& status, QVROptimizerForQVRM& fit, double nu, QVRTypeILRStats& result);
