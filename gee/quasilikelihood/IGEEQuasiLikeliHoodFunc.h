// Quasi-likelihood accumulators of the GEE goodness of fit: the running sum Q
// of the quasi-likelihood of the records under independence.
//
// Contract, for one record with response y, mean mu, weights w1 (frequency)
// and w2 (scale weight; for events/trials already times the trials) and the
// binomial trials weight n, with c = w1 w2 / phi (binomial: c = w1 w2 n / phi):
//   AddKernel(y, mu, w1, w2, n)  adds the kernel term and returns the new sum;
//                                when the term is undefined it returns the
//                                missing value and leaves Q as it was;
//   SetParameter(x)              the negative binomial stores k; the others
//                                ignore it.
// phi starts missing and is set by SetScale; a missing or non-positive phi
// makes every term undefined. No allocation, no exceptions.
#pragma once

#include <memory>

#include "engine/settings/QVREnums.h"
#include "host/math/MCMV.h"

namespace MCComponentDisplay {
class DisplayContext;
}

class IGEEQuasiLikeliHoodFunc {
 public:
  virtual ~IGEEQuasiLikeliHoodFunc() = default;
  virtual double AddKernel(double y, double mu, double w1, double w2, double n) = 0;
  virtual void SetParameter(double x) {}
  void Display(const MCComponentDisplay::DisplayContext& display) const;

  void SetScale(double phi) { fPhi = phi; }
  void Reset() { fQ = 0.0; }
  double GetValue() const { return fQ; }
  double GetScale() const { return fPhi; }

 protected:
  // c = w1 w2 / phi, or the missing value when phi is not positive.
  double Weight(double w1, double w2) const;
  // Q += c·term and the new sum.
  double Add(double c, double term) {
    fQ += c * term;
    return fQ;
  }

 private:
  double fQ = 0.0;                     // "quasi-loglikelihood"
  double fPhi = MCMV::gMissingValue;
};

// Q += −c (y − mu)²/2; defined everywhere.
class GEEQuasiLikeliHoodNormal final : public IGEEQuasiLikeliHoodFunc {
 public:
  double AddKernel(double y, double mu, double w1, double w2, double n) override;
};

// c = w1 w2 n/phi. y = 0, mu < 1: c log(1 − mu); mu ≤ 0: undefined; y = 1:
// c log mu; mu ≥ 1: undefined; otherwise c (y log mu + (1 − y) log(1 − mu)).
// Full term (missing n or mu outside (0, 1): undefined): 0 < y < 1:
// c ((1 − y) log((1 − mu)/(1 − y)) + y log(mu/y)); y = 0: c log(1 − mu);
// y = 1: c log mu; any other y adds nothing.
class GEEQuasiLikeliHoodBinomial final : public IGEEQuasiLikeliHoodFunc {
 public:
  double AddKernel(double y, double mu, double w1, double w2, double n) override;
};

// mu > 0: −c (log mu + y/mu); otherwise undefined.
class GEEQuasiLikeliHoodGamma final : public IGEEQuasiLikeliHoodFunc {
 public:
  double AddKernel(double y, double mu, double w1, double w2, double n) override;
};

// mu ≠ 0: −c (y/(2 mu²) − 1/mu); otherwise undefined.
class GEEQuasiLikeliHoodInvGaussian final : public IGEEQuasiLikeliHoodFunc {
 public:
  double AddKernel(double y, double mu, double w1, double w2, double n) override;
};

// k > 0 and mu > 0: c (y log(k mu) − (y + 1/k) log(k mu + 1)); otherwise undefined.
class GEEQuasiLikeliHoodNegBinomial final : public IGEEQuasiLikeliHoodFunc {
 public:
  explicit GEEQuasiLikeliHoodNegBinomial(double k) : fK(k) {}
  double AddKernel(double y, double mu, double w1, double w2, double n) override;
  void SetParameter(double k) override { fK = k; }

 private:
  double fK;
};

// y = 0: −c mu (0 at mu = 0); mu > 0: c (y log mu − mu); otherwise undefined.
class GEEQuasiLikeliHoodPoisson final : public IGEEQuasiLikeliHoodFunc {
 public:
  double AddKernel(double y, double mu, double w1, double w2, double n) override;
};

// 1 < p < 2 and mu ≠ 0, A = mu^(1−p), B = mu^(2−p) by the guarded power:
// c ((2 − p) y A − (1 − p) B)/(1 − p)/(2 − p); undefined when a power fails.
class GEEQuasiLikeliHoodTweedie final : public IGEEQuasiLikeliHoodFunc {
 public:
  explicit GEEQuasiLikeliHoodTweedie(double p) : fPower(p) {}
  double AddKernel(double y, double mu, double w1, double w2, double n) override;

 private:
  double fPower;
};

// The accumulator of a distribution; parameter is k (negative binomial) or
// the power (Tweedie). Null for the ordinal multinomial, which has none.
std::unique_ptr<IGEEQuasiLikeliHoodFunc> CreateQuasiLikeliHoodFunc(QVR::DistributionType distribution,
                                                                   double parameter);
