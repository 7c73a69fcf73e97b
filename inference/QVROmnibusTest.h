// The omnibus likelihood-ratio test of the fitted model against its null
// model: the intercept-only model (no parameter at all without an
// intercept), or the thresholds-only model of the ordinal multinomial.
//
//   statistic 2(ℓ₁ − ℓ₀), degrees of freedom p₁ − p₀ (non-redundant
//   parameters), p = 1 − CdfChi(statistic, df);
// ℓ in the form the settings ask for (full or kernel); with the deviance or
// Pearson scale both log-likelihoods are taken at the fitted model's scale.
//
// The ordinal multinomial's null model is not iterated: its thresholds are
// the initial values when the settings hold some, else F⁻¹ of the cumulative
// response proportions (its maximum-likelihood estimates), and one pass
// gives its log-likelihood. Any other null model is fitted by its own
// optimizer on the same records (same data roles, no effects), starting
// from the intercept's and the scale's initial values when the settings
// hold initial values.
//
// Failures leave the values missing: InternalError (a missing
// log-likelihood), the null fit's AllInvalidRecordsForLinkFunction,
// ScaleIsZero (null scale ≤ 0), InvalidRecordsForLinkFunction (warning, the
// statistic is still computed), OmnibusStatNegative (warning: the null model
// fits better). The fitted model is never changed.
#pragma once

#include "engine/settings/QVRStatus.h"
#include "host/math/MCMV.h"

class QVROptimizerForQVRM;
namespace QVR {
class QVRSettings;
}
namespace MCComponentDisplay {
class DisplayContext;
}

class QVROmnibusTest {
 public:
  // Settings that fail IsValid give the status InvalidSettings.
  explicit QVROmnibusTest(const QVR::QVRSettings& settings);

  // The test against the fit (whose design matrix and records it reuses).
  QVR::QVRStatus& Compute(QVR::QVRStatus& status, QVROptimizerForQVRM& fit);

  double GetValue() const { return fValue; }
  double GetPValue() const { return fPValue; }
  double GetDegreesOfFreedom() const { return fDF; }
  bool IsInitialModelFailed() const { return fbInitModelFailed; }
  double GetNullLogLikelihood() const { return fNullLogLikelihood; }
  const QVR::QVRStatus& GetStatus() const { return fStatus; }

  void Display(const MCComponentDisplay::DisplayContext& display) const;

 private:
  // ℓ₀ and the null model's non-redundant parameters; false with fStatus set.
  bool NullMultinomial(QVROptimizerForQVRM& fit, double& logLikelihood, int32_t& nParams);
  bool NullFitted(QVROptimizerForQVRM& fit, double& logLikelihood, int32_t& nParams);

  const QVR::QVRSettings& fSettings;
  double fValue = MCMV::gMissingValue;    // "Test value"
  double fPValue = MCMV::gMissingValue;   // "Test p-value"
  double fDF = MCMV::gMissingValue;       // "Degrees of freedom"
  bool fbInitModelFailed = false;         // "Initial model failed indicator"
  double fNullLogLikelihood = MCMV::gMissingValue;
  QVR::QVRStatus fStatus;
};
