// Goodness of fit and information criteria of a fitted model.
//
// Inputs: the deviance D and Pearson chi-square X² of the fit, the scale φ,
// the log-likelihood ℓ used by the criteria (the final one with a maximum
// likelihood or fixed scale, the one evaluated at the deviance or Pearson
// scale otherwise, full or kernel as the settings ask), the number of cases
// N for the degrees of freedom (response patterns for a binomial single
// dependent, those times (J − 1) for the ordinal multinomial, otherwise the
// sum of frequency weights), N′ for the criteria (the sum of frequency
// weights, times the trials for events/trials), and k, the non-redundant
// regression parameters plus an estimated scale or negative binomial k.
//
//   df     = N − k, or N − k + 1 when the scale is estimated by maximum
//            likelihood (k counts it; a Poisson or binomial model whose scale
//            type says maximum likelihood has no scale to estimate);
//   D/φ, X²/φ         missing when the sum is missing or φ ≤ 0;
//   D/df, X²/df       missing when the sum is missing or df ≤ 0;
//   AIC  = −2ℓ + 2k;           AICC = −2ℓ + 2kN′/(N′ − k − 1), missing unless N′ − k − 1 > 0;
//   BIC  = −2ℓ + k log N′;     CAIC = −2ℓ + k(log N′ + 1);
// every criterion missing when ℓ is missing (BIC and CAIC also for N′ ≤ 0).
#pragma once

#include <cstdint>

#include "engine/settings/QVREnums.h"
#include "host/math/MCMV.h"

namespace QVR {
class QVRSettings;
}
namespace MCComponentDisplay {
class DisplayContext;
}

class QVRGoodnessOfFit {
 public:
  QVRGoodnessOfFit() = default;
  QVRGoodnessOfFit(const QVR::QVRSettings& settings, double deviance, double pearson, double phi,
                   double logLikelihood, double n, double nPrime, int32_t k);

  double GetDeviance() const { return fDeviance; }
  double GetPearson() const { return fPearson; }
  double GetPhi() const { return fPhi; }
  double GetLogLikelihood() const { return fLogLikelihood; }
  double GetN() const { return fN; }
  double GetNPrime() const { return fNPrime; }
  int32_t GetK() const { return fK; }

  double GetDegreesOfFreedom() const;
  double GetScaledDeviance() const { return Scaled(fDeviance); }
  double GetScaledPearson() const { return Scaled(fPearson); }
  double GetDeviancePerDF() const { return PerDF(fDeviance); }
  double GetPearsonPerDF() const { return PerDF(fPearson); }
  double GetAIC() const;
  double GetAICC() const;
  double GetBIC() const;
  double GetCAIC() const;

  void Display(const MCComponentDisplay::DisplayContext& display) const;

 private:
  double Scaled(double sum) const;
  double PerDF(double sum) const;

  double fDeviance = MCMV::gMissingValue;        // "fDeviance"
  double fPearson = MCMV::gMissingValue;         // "fPearson"
  double fPhi = MCMV::gMissingValue;             // "fPhi"
  double fLogLikelihood = MCMV::gMissingValue;   // "Log likelihood"
  double fN = 0.0;                               // "N"
  double fNPrime = 0.0;                          // "N'"
  int32_t fK = 0;                                // "k"
  QVR::DistributionType fDistType = QVR::DistributionType::Normal;  // "fDistType"
  QVR::ScaleType fScaleType = QVR::ScaleType::MLE;                  // "Scale type"
  QVR::DistParamType fDistParamType = QVR::DistParamType::Fixed;    // "Distribution parameter type"
  bool fbScaleEstimated = false;
};
