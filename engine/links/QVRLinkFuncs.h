// The ten ordinary links, for single-response models. The contract is that of
// IQVRLinkFunc (QVRLinkFunc.h). "dom" is the domain tested by Link, Derivative
// and SecondDerivative (kLinkOutsideDomain and the missing value outside it);
// "range" is the check applied to the mean computed by InverseLink
// (kLinkMeanOutOfRange outside it).
#pragma once

#include "engine/links/QVRLinkGuards.h"
#include "engine/links/QVRLinkFunc.h"

// g = mu, g^-1 = eta; g' = 1, g'' = 0. dom: everything.
class QVRLinkIdentity final : public IQVRLinkFunc {
 public:
  double Link(double mu, uint32_t* status) const override;
  double InverseLink(double eta, uint32_t* status) const override;
  double Derivative(double x, uint32_t* status) const override;
  double SecondDerivative(double x, uint32_t* status) const override;
};

// g = log mu; g' = 1/mu, g'' = -mu^-2. dom: mu > 0.
// g^-1 = exp(eta): 0 for eta < -708, kLinkNumericalFailure for eta > 709.
// range: mu >= 0.
class QVRLinkLog final : public IQVRLinkFunc {
 public:
  double Link(double mu, uint32_t* status) const override;
  double InverseLink(double eta, uint32_t* status) const override;
  double Derivative(double x, uint32_t* status) const override;
  double SecondDerivative(double x, uint32_t* status) const override;
  // The smallest mean at which SecondDerivative gives a usable value: for a
  // finite mean x that is not the missing value, SecondDerivative(x) is
  // usable exactly when x >= this bound (1/x² overflows below it). Found once
  // by bisection over the doubles on SecondDerivative itself.
  static double SmallestMeanWithSecondDerivative();
};

// g = log(1 - mu); g' = -1/(1 - mu), g'' = -(1 - mu)^-2. dom: 1 - mu > 0.
// g^-1 = 1 - exp(eta): 1 for eta < -708, kLinkNumericalFailure for eta > 709.
// range: mu <= 1 only (a negative mean, eta > 0, passes).
class QVRLinkLogComp : public IQVRLinkFunc {
 public:
  double Link(double mu, uint32_t* status) const override;
  double InverseLink(double eta, uint32_t* status) const override;
  double Derivative(double x, uint32_t* status) const override;
  double SecondDerivative(double x, uint32_t* status) const override;
};

// g = log(mu/(1 - mu)); g' = 1/(mu(1 - mu)), g'' = (2mu - 1)(mu(1 - mu))^-2.
// dom: 0 < mu < 1. g^-1 = e^eta/(e^eta + 1), never fails: 1 for eta > 709,
// 0 for eta < -708.
class QVRLinkLogit final : public IQVRLinkFunc {
 public:
  double Link(double mu, uint32_t* status) const override;
  double InverseLink(double eta, uint32_t* status) const override;
  double Derivative(double x, uint32_t* status) const override;
  double SecondDerivative(double x, uint32_t* status) const override;
};

// g = Phi^-1(mu) = z; g' = 1/phi(z) = exp(log(2pi)/2 + z^2/2);
// g'' = z/phi(z)^2 = sign(z) exp(log|z| + log(2pi) + z^2). dom: 0 < mu < 1.
// g^-1 = Phi(eta), range 0 <= mu <= 1. A failed normal function or an
// exponent above 709 gives kLinkNumericalFailure; g'' is 0 when its exponent is
// below -708 (z = 0 at mu = 0.5). g' and g'' return 0.0 with
// kLinkOutsideDomain at mu = 0 and mu = 1 exactly.
class QVRLinkProbit : public IQVRLinkFunc {
 public:
  double Link(double mu, uint32_t* status) const override;
  double InverseLink(double eta, uint32_t* status) const override;
  double Derivative(double x, uint32_t* status) const override;
  double SecondDerivative(double x, uint32_t* status) const override;
};

// Complementary log-log. g = log(-L), L = log(1 - mu); g' = 1/(L(mu - 1));
// g'' = -(L + 1)((mu - 1)L)^-2. dom: 0 < mu < 1.
// g^-1 = 1 - exp(-e), e = exp(eta): 0 for eta < -708, 1 for eta > 709 or
// e > 708. range: 0 <= mu <= 1.
class QVRLinkCompLog2 : public IQVRLinkFunc {
 public:
  double Link(double mu, uint32_t* status) const override;
  double InverseLink(double eta, uint32_t* status) const override;
  double Derivative(double x, uint32_t* status) const override;
  double SecondDerivative(double x, uint32_t* status) const override;
};

// Negative log-log. g = -log(-log mu); g' = -1/(mu log mu);
// g'' = (log mu + 1)(mu log mu)^-2. dom: 0 < mu < 1.
// g^-1 = exp(-e), e = exp(-eta): 1 for eta > 708, 0 for eta < -709 or
// e > 708. range: 0 <= mu <= 1.
class QVRLinkNegLog2 : public IQVRLinkFunc {
 public:
  double Link(double mu, uint32_t* status) const override;
  double InverseLink(double eta, uint32_t* status) const override;
  double Derivative(double x, uint32_t* status) const override;
  double SecondDerivative(double x, uint32_t* status) const override;
};

// Power p. p != 0: g = mu^p, g' = p mu^(p-1), g'' = p(p - 1) mu^(p-2),
// g^-1 = eta^(1/p), taken as -(|eta|^(1/p)) for an odd integer p and eta < 0.
// p = 0 (log): g = log mu (mu <= 0: kLinkNumericalFailure), g' = 1/mu,
// g'' = -mu^-2, g^-1 = exp(eta). p = 1: g'' = 0. No domain test of its own:
// whatever the guarded power cannot compute, and mu = 0 in g' (p = 0) and g''
// (p = 0 or 1), give kLinkNumericalFailure; so does eta < 0 when 1/p is an
// even integer (the power would be positive, not a preimage). No range check.
class QVRLinkPower : public IQVRLinkFunc {
 public:
  explicit QVRLinkPower(double power) : fPower(power) {}
  double Link(double mu, uint32_t* status) const override;
  double InverseLink(double eta, uint32_t* status) const override;
  double Derivative(double x, uint32_t* status) const override;
  double SecondDerivative(double x, uint32_t* status) const override;
  double GetPower() const { return fPower; }

 private:
  const double fPower;
};

// Odds power alpha, o = mu/(1 - mu). alpha != 0: g = (o^alpha - 1)/alpha,
// g' = o^alpha/(mu(1 - mu)), g'' = ((alpha + 1)/(1 - mu) + (alpha - 1)/mu) g',
// g^-1 = P/(P + 1), P = (1 + alpha eta)^(1/alpha) (failure, or a negative
// base with 1/alpha an even integer: kLinkNumericalFailure). alpha = 0 is the
// logit: g = log o, the closed forms
// of the logit, g^-1 = e/(e + 1), e = exp(eta) (failure: kLinkOutsideDomain).
// dom: 0 < mu < 1. range: 0 <= mu <= 1.
class QVRLinkOddsPower : public IQVRLinkFunc {
 public:
  explicit QVRLinkOddsPower(double alpha) : fAlpha(alpha) {}
  double Link(double mu, uint32_t* status) const override;
  double InverseLink(double eta, uint32_t* status) const override;
  double Derivative(double x, uint32_t* status) const override;
  double SecondDerivative(double x, uint32_t* status) const override;
  double GetAlpha() const { return fAlpha; }

 private:
  const double fAlpha;
};

// Negative binomial with ancillary k, the canonical link of that family.
// g = log(k mu/(1 + k mu)) (kLinkOutsideDomain also when k mu/(1 + k mu) <= 0);
// g' = 1/(mu(1 + k mu)), g'' = -(1 + 2k mu)(mu(1 + k mu))^-2. dom: mu > 0.
// g^-1 = e/(1 - e)/k, e = exp(eta): 0 for eta < -708, the limit -1/k for
// eta > 709, kLinkOutsideDomain at eta = 0 (e = 1). range: mu >= 0, so every
// eta > 0 is refused for k > 0.
class QVRLinkNegBinomial : public IQVRLinkFunc {
 public:
  explicit QVRLinkNegBinomial(double k) : fK(k) {}
  double Link(double mu, uint32_t* status) const override;
  double InverseLink(double eta, uint32_t* status) const override;
  double Derivative(double x, uint32_t* status) const override;
  double SecondDerivative(double x, uint32_t* status) const override;
  void SetParameter(double value) override { fK = value; }
  double GetK() const { return fK; }

 private:
  double fK;
};

// The per-record members of the most used classes are defined here, so
// that a pass specialised for them (QVRStatFactory) can inline them.

inline double QVRLinkIdentity::Link(double mu, uint32_t* status) const {
  using namespace QVRLinkGuards;
  if (std::isnan(mu)) return Fail(status, kLinkOutsideDomain);
  return Result(mu, status);
}

inline double QVRLinkIdentity::InverseLink(double eta, uint32_t* status) const {
  using namespace QVRLinkGuards;
  if (std::isnan(eta)) return Fail(status, kLinkOutsideDomain);
  return Result(eta, status);
}

inline double QVRLinkIdentity::Derivative(double x, uint32_t* status) const {
  using namespace QVRLinkGuards;
  if (std::isnan(x)) return Fail(status, kLinkOutsideDomain);
  return Result(1.0, status);
}

inline double QVRLinkIdentity::SecondDerivative(double x, uint32_t* status) const {
  using namespace QVRLinkGuards;
  if (std::isnan(x)) return Fail(status, kLinkOutsideDomain);
  return Result(0.0, status);
}

inline double QVRLinkLog::Link(double mu, uint32_t* status) const {
  using namespace QVRLinkGuards;
  if (!(mu > 0.0)) return Fail(status, kLinkOutsideDomain);
  return Result(std::log(mu), status);
}

inline double QVRLinkLog::InverseLink(double eta, uint32_t* status) const {
  using namespace QVRLinkGuards;
  if (std::isnan(eta)) return Fail(status, kLinkOutsideDomain);
  if (eta > kExpUpper) return Fail(status, kLinkNumericalFailure);
  const double mu = eta < kExpLower ? 0.0 : std::exp(eta);
  return RangeChecked(mu, mu >= 0.0, status);
}

inline double QVRLinkLog::Derivative(double x, uint32_t* status) const {
  using namespace QVRLinkGuards;
  if (!(x > 0.0)) return Fail(status, kLinkOutsideDomain);
  return Result(1.0 / x, status);
}

inline double QVRLinkLog::SecondDerivative(double x, uint32_t* status) const {
  using namespace QVRLinkGuards;
  if (!(x > 0.0)) return Fail(status, kLinkOutsideDomain);
  double inverseSquare = 0.0;
  if (!InverseSquare(x, inverseSquare)) return Fail(status, kLinkNumericalFailure);
  return Result(-inverseSquare, status);
}

inline double QVRLinkLogit::Link(double mu, uint32_t* status) const {
  using namespace QVRLinkGuards;
  if (!(mu > 0.0 && 1.0 - mu > 0.0)) return Fail(status, kLinkOutsideDomain);
  return Result(std::log(mu / (1.0 - mu)), status);
}

inline double QVRLinkLogit::InverseLink(double eta, uint32_t* status) const {
  using namespace QVRLinkGuards;
  if (std::isnan(eta)) return Fail(status, kLinkOutsideDomain);
  if (eta > kExpUpper) return Result(1.0, status);
  if (eta < kExpLower) return Result(0.0, status);
  const double e = std::exp(eta);
  return Result(e / (e + 1.0), status);
}

inline double QVRLinkLogit::Derivative(double x, uint32_t* status) const {
  using namespace QVRLinkGuards;
  if (!(x > 0.0 && 1.0 - x > 0.0)) return Fail(status, kLinkOutsideDomain);
  return Result(1.0 / ((1.0 - x) * x), status);
}

inline double QVRLinkLogit::SecondDerivative(double x, uint32_t* status) const {
  using namespace QVRLinkGuards;
  if (!(x > 0.0 && 1.0 - x > 0.0)) return Fail(status, kLinkOutsideDomain);
  double inverseSquare = 0.0;
  if (!InverseSquare((1.0 - x) * x, inverseSquare)) return Fail(status, kLinkNumericalFailure);
  return Result((2.0 * x - 1.0) * inverseSquare, status);
}
