// The five cumulative links of the ordinal multinomial model. Here the mean is
// a cumulative probability gamma = P(Y <= category) = F(eta), F = g^-1, and
// Derivative / SecondDerivative give F'(eta) and F''(eta) written in gamma.
//
// Domain of Derivative and SecondDerivative: gamma strictly inside (0, 1)
// gives the value with kLinkOK; gamma exactly 0 or 1 gives 0.0 with
// kLinkOutsideDomain (the limit of every F' and F'' there); anything else
// (negative, above 1, NaN) gives the missing value with kLinkOutsideDomain.
// One exception: SecondDerivative of the negative log-log accepts gamma = 1.
//
// Four of them reuse Link and InverseLink of the ordinary link of the same
// name; the Cauchit has no ordinary counterpart.
#pragma once

#include "engine/links/QVRLinkFuncs.h"

// F = logistic. F' = gamma(1 - gamma), F'' = (1 - 2gamma) gamma(1 - gamma).
// Link and InverseLink are the logit's (QVRLinkLogit is final, so that the
// likelihood pass can inline it).
class QVRLinkCumLogit : public IQVRLinkFunc {
 public:
  double Link(double mu, uint32_t* status) const override { return QVRLinkLogit().Link(mu, status); }
  double InverseLink(double eta, uint32_t* status) const override { return QVRLinkLogit().InverseLink(eta, status); }
  double Derivative(double x, uint32_t* status) const override;
  double SecondDerivative(double x, uint32_t* status) const override;
};

// F = Phi. F' = phi(z), z = Phi^-1(gamma), the reciprocal of the probit g'
// (a missing or vanishing reciprocal: kLinkNumericalFailure); F'' = -z phi(z).
class QVRLinkCumProbit : public QVRLinkProbit {
 public:
  double Derivative(double x, uint32_t* status) const override;
  double SecondDerivative(double x, uint32_t* status) const override;
};

// F = 1 - exp(-e^eta). F' = -(1 - gamma) log(1 - gamma),
// F'' = F' (log(1 - gamma) + 1).
class QVRLinkCumCompLog2 : public QVRLinkCompLog2 {
 public:
  double Derivative(double x, uint32_t* status) const override;
  double SecondDerivative(double x, uint32_t* status) const override;
};

// F = exp(-e^-eta). F' = -gamma log gamma, F'' = gamma log gamma (log gamma + 1);
// F'' is accepted on 0 < gamma <= 1 and is 0 with kLinkOK at gamma = 1.
class QVRLinkCumNegLog2 : public QVRLinkNegLog2 {
 public:
  double Derivative(double x, uint32_t* status) const override;
  double SecondDerivative(double x, uint32_t* status) const override;
};

// F = atan(eta)/pi + 1/2 (never fails), g = tan((gamma - 1/2) pi) on
// 0 < gamma < 1. F' = cos^2((gamma - 1/2) pi)/pi,
// F'' = sin(2 pi gamma) cos^2((gamma - 1/2) pi)/pi.
class QVRLinkCumCauchit : public IQVRLinkFunc {
 public:
  double Link(double mu, uint32_t* status) const override;
  double InverseLink(double eta, uint32_t* status) const override;
  double Derivative(double x, uint32_t* status) const override;
  double SecondDerivative(double x, uint32_t* status) const override;
};
