// The Lagrange multiplier test of a fitted model's ancillary parameter,
// chosen by distribution:
//   normal, gamma, inverse Gaussian, Tweedie   QVRNormalLMTest: φ = fScaleValue
//   negative binomial                          QVRNormalLMTest: k = fDistParam
//   Poisson with fbNegBinK0                    QVRCTLMTest: no overdispersion
//   binomial, ordinal multinomial, Poisson     none
// The test is run over the fit's valid records at the final estimates and
// its results are stored in the fit.
#pragma once

#include <memory>

#include "engine/settings/QVRStatus.h"
#include "inference/IQVRLagrangeMultiplierTest.h"

class QVROptimizerForQVRM;
struct QVRLagrangeMultiplierResults;

// The test for the fit's settings, or null when none applies. For the
// Tweedie the series window of the tested scale needs one pass over the
// records.
std::unique_ptr<IQVRLagrangeMultiplierTest> CreateLMTest(QVROptimizerForQVRM& fit);

// Creates the test, feeds it every valid record at the final estimates and
// stores statistic, degrees of freedom and p-values in the fit (all missing
// when no test applies). An error only when the pass failed.
QVR::QVRStatus& ComputeLMTest(QVR::QVRStatus& status, QVROptimizerForQVRM& fit);

// The results of a test that has been fed.
QVRLagrangeMultiplierResults GetLMTestResults(const IQVRLagrangeMultiplierTest& test);
