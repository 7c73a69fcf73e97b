// Type III likelihood-ratio tests of the model effects: for every effect the
// fitted model is compared with its maximum under the effect's Type III
// hypothesis L β = 0 (the L matrix of the Wald test), found by constrained
// estimation (QVRSeqQuad) through the fit's likelihood passes.
//
// DoTypeIIILRTests:
//  1. ℓ_u = the fit's kernel log-likelihood at the scale of the tests
//     (QVRLRFitValues.h); no test is possible when φ ≤ 0, the fit was a
//     perfect fit or ℓ_u is missing (every effect keeps missing values; the
//     status is NoValidLRTests).
//  2. The constrained fits start from the fit's last weighted least-squares
//     system (for the ordinal multinomial, from the estimates projected in
//     the metric of the information), work in the design's coordinates
//     (L R when the data are transformed) with the fit's redundancy, carry
//     log φ or log k when the fit estimates it by maximum likelihood and
//     keep the fit's φ otherwise; with the deviance and Pearson scales they
//     iterate at scale 1, as the fit did, and their log-likelihood is then
//     taken at φ̂ (one more pass).
//     Their iterations go to the settings' Type III listener, marked with the
//     effect's index.
//  3. Effect without hypothesis rows, or whose rows are all redundant:
//     LMatrixNotExist, df 0, no statistic. A constrained fit that fails: its
//     error (AllInvalidRecordsForLinkFunction, ...); one that collapses the
//     scale: PerfectFit; both without statistics. Otherwise the statistics
//     of QVRLRTestResult on the number of constraints kept, with the F
//     version and the constrained deviance (a closing pass at the
//     constrained estimates) under the deviance and Pearson scales.
//  4. When no effect with hypothesis rows could be tested the status is
//     NoValidLRTests. A stop request returns the cancelled status.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/settings/QVRStatus.h"
#include "host/math/MCMV.h"
#include "inference/lr/QVRLRTestResult.h"

class QVRModelTestStats;
class QVROptimizerForQVRM;
namespace MCComponentDisplay {
class DisplayContext;
}

class QVRTypeIIILRStats {
 public:
  double GetUnconstrainedLogLikelihood() const { return fUnconstrainedLogLikelihood; }
  // ν, the second degrees of freedom of the F tests (missing without them).
  double GetDF2() const { return fDF2; }
  int32_t GetNEffects() const { return static_cast<int32_t>(fvTests.size()); }
  const QVRLRTestResult& GetTest(int32_t effect) const { return fvTests[static_cast<size_t>(effect)]; }
  double GetConstrainedDeviance(int32_t effect) const { return fvDeviances[static_cast<size_t>(effect)]; }
  // "Vector of computed statistics: 7 values for each effect": χ², df, its
  // p-value, F, the second df of F, its p-value, the constrained deviance.
  std::array<double, 7> GetValues(int32_t effect) const;
  // OK, NoValidLRTests, or the cancelled status.
  const QVR::QVRStatus& GetStatus() const { return fStatus; }

  void Display(const MCComponentDisplay::DisplayContext& display) const;

 private:
  friend QVR::QVRStatus& DoTypeIIILRTests(QVR::QVRStatus& status, QVROptimizerForQVRM& fit,
                                          const QVRModelTestStats& typeIII, double nu, QVRTypeIIILRStats& result);
  double fUnconstrainedLogLikelihood = MCMV::gMissingValue;  // "Loglikelihood for unconstrained estimates"
  double fDF2 = MCMV::gMissingValue;  // "Second number of degrees of freedom for F distribution"
  std::vector<QVRLRTestResult> fvTests;
  std::vector<double> fvDeviances;
  QVR::QVRStatus fStatus;
};

// The tests of every effect of `typeIII` (the Type III Wald results, for
// their L matrices) against the fitted and post-estimated `fit`; ν the fit's
// residual degrees of freedom. Fills `result` and returns its status.
QVR::QVRStatus& DoTypeIIILRTests(QVR::QVRStatus& status, QVROptimizerForQVRM& fit, const QVRModelTestStats& typeIII,
                                 double nu, QVRTypeIIILRStats& result);
