// Variance functions V(mu) of the response distributions, Var(Y) = phi V(mu).
//
// Contract: Variance(mu) -> V(mu), VarianceDerivative(mu) -> V'(mu); a value
// that fails the member's test, or is not finite, is replaced by
// MCMV::gMissingValue. SetParameter(k) replaces the negative binomial k and
// does nothing elsewhere. Pure functions: no state besides the parameter.
// The ordinal multinomial has none (the factory returns null).
#pragma once

#include <memory>

#include "engine/settings/QVREnums.h"

class IQVRVarianceFunc {
 public:
  virtual ~IQVRVarianceFunc() = default;
  virtual double Variance(double mu) const = 0;
  virtual double VarianceDerivative(double mu) const = 0;
  virtual void SetParameter(double k) {}
};

// V = 1, V' = 0.
class QVRVarianceNormal : public IQVRVarianceFunc {
 public:
  double Variance(double mu) const override;
  double VarianceDerivative(double mu) const override;
};

// V = mu(1 - mu), missing unless > 0 (so 0 and 1 are refused); V' = 1 - 2mu.
class QVRVarianceBinomial : public IQVRVarianceFunc {
 public:
  double Variance(double mu) const override;
  double VarianceDerivative(double mu) const override;
};

// V = mu^2 by the guarded power, missing when the power fails or V <= 0;
// V' = 2mu.
class QVRVarianceGamma : public IQVRVarianceFunc {
 public:
  double Variance(double mu) const override;
  double VarianceDerivative(double mu) const override;
};

// V = mu^3, missing unless > 0; V' = 3mu^2.
class QVRVarianceInvGaussian : public IQVRVarianceFunc {
 public:
  double Variance(double mu) const override;
  double VarianceDerivative(double mu) const override;
};

// V = mu + k mu^2, missing unless > 0; V' = 1 + 2k mu.
class QVRVarianceNegBinomial : public IQVRVarianceFunc {
 public:
  explicit QVRVarianceNegBinomial(double k) : fK(k) {}
  double Variance(double mu) const override;
  double VarianceDerivative(double mu) const override;
  void SetParameter(double k) override { fK = k; }
  double GetK() const { return fK; }

 private:
  double fK;
};

// V = mu, missing unless mu > 0; V' = 1.
class QVRVariancePoisson : public IQVRVarianceFunc {
 public:
  double Variance(double mu) const override;
  double VarianceDerivative(double mu) const override;
};

// V = mu^p by the guarded power (no sign test: mu = 0 gives 0); V' = p mu^(p-1);
// each missing when its power fails.
class QVRVarianceTweedie : public IQVRVarianceFunc {
 public:
  explicit QVRVarianceTweedie(double p) : fPower(p) {}
  double Variance(double mu) const override;
  double VarianceDerivative(double mu) const override;
  double GetPower() const { return fPower; }

 private:
  const double fPower;
};

// Builds the variance function of a distribution code; `parameter` is k for
// the negative binomial and the power p for the Tweedie. Null for the ordinal
// multinomial and for codes outside 0..7.
std::unique_ptr<IQVRVarianceFunc> CreateVarianceFunc(QVR::DistributionType distribution,
                                                     double parameter);
