/*
 * Implements the per-family log-likelihood accumulators; the normal, binomial and Poisson kernels
 * are inline in the header, and the Tweedie has its own file. Each AddKernel or AddNonKernel
 * checks its record, builds one contribution and passes it to AddToKernel or AddToNonKernel, which
 * use QVRFamilyGuards::Accumulate, so a refused record returns the missing value and leaves the
 * sum as it was. The parameter derivatives are const and read only fPhi and the family parameter,
 * so Reset(phi) must come first. CreateLogLikeFunc maps each distribution code to its class.
 */
#include "engine/families/QVRLogLikeFunc.h"

#include <cmath>

#include "engine/families/QVRFamilyGuards.h"
#include "engine/families/QVRLogLikeTweedie.h"
#include "host/math/MCMathFun.h"

using namespace QVRFamilyGuards;

// Interface -----------------------------------------------------------------

double IQVRLogLikeFunc::ParamDerivative(double, double, double, double) const { return kMissing; }

// The binomial, Poisson and multinomial override neither this nor ParamDerivative, so for them
// both derivatives are always missing.
double IQVRLogLikeFunc::ParamSecondDerivative(double, double, double, double) const {
  return kMissing;
}

// Every family but the multinomial inherits this, which never touches the non-kernel sum.
double IQVRLogLikeFunc::AddMultinomialCoefficient(std::span<const double>, double) {
  return kMissing;
}

// A refused contribution leaves fNonKernel as it was; only the returned missing value reports the
// failure, unlike InvalidateNonKernel.
double IQVRLogLikeFunc::AddToNonKernel(double contribution) {
  return Accumulate(fNonKernel, contribution);
}

// Once fNonKernel is missing, Accumulate refuses every later addition, so the sum stays missing
// until Reset(phi) zeroes it.
double IQVRLogLikeFunc::InvalidateNonKernel() {
  fNonKernel = kMissing;
  return kMissing;
}

// Every Display override wraps this with its own start and end lines and adds its parameters.
void IQVRLogLikeFunc::DisplayMembers(std::ostream& out) const {
  DisplayLine(out, "The number of cases", fNCases);
  DisplayLine(out, "Parameter phi", fPhi);
  DisplayLine(out, "Kernel loglikelihood", fKernel);
  DisplayLine(out, "Non-kernel part of the full loglikelihood", fNonKernel);
}

void IQVRLogLikeFunc::Display(std::ostream& out) const {
  out << "Loglikelihood function display start\n";
  DisplayMembers(out);
  out << "Loglikelihood function display end\n";
}

// Normal --------------------------------------------------------------------

double QVRLogLikeNormal::AddNonKernel(double, double f, double, double, double) {
  // The constant of the density, log(2 pi)/2 per case, scaled only by f; y, w and phi enter
  // through the kernel. For f = 2 it adds about -1.838.
  return AddToNonKernel(-f * kHalfLogTwoPi);
}

double QVRLogLikeNormal::ParamDerivative(double mu, double y, double f, double w) const {
  return Checked(0.5 * f * ((w / fPhi) * (y - mu) * (y - mu) - 1.0));
}

double QVRLogLikeNormal::ParamSecondDerivative(double mu, double y, double f, double w) const {
  // The -1 of the first derivative is constant in log phi and drops out; w/phi differentiates to
  // -w/phi, giving the sign.
  return Checked(-0.5 * f * (w / fPhi) * (y - mu) * (y - mu));
}

// Inverse Gaussian ----------------------------------------------------------

double QVRLogLikeInvGaussian::AddKernel(double y, double mu, double f, double w) {
  // Each test is written as a positive condition, so a NaN in y, w or phi fails it too; phi_i =
  // phi/w must be positive for both logarithms.
  if (!(y > 0.0) || mu == 0.0 || !(w > 0.0 && fPhi > 0.0)) return kMissing;
  const double phiI = fPhi / w;
  double square = 0.0;
  // The guarded power reports an overflow as missing; y = 3, mu = 1 gives 4.
  if (!Pow(y / mu - 1.0, 2.0, square)) return kMissing;
  return AddToKernel(-0.5 * f * (std::log(phiI * y) + square / (phiI * y) + 2.0 * std::log(y)));
}

// Same constant as the normal, independent of y.
double QVRLogLikeInvGaussian::AddNonKernel(double, double f, double, double, double) {
  return AddToNonKernel(-f * kHalfLogTwoPi);
}

// No check on w or phi: a zero phi yields an infinity or NaN that Checked maps to missing. For y =
// 2, mu = 1, w = phi = f = 1: r = 1, 0.5 (0.5 - 1) = -0.25.
double QVRLogLikeInvGaussian::ParamDerivative(double mu, double y, double f, double w) const {
  if (mu == 0.0 || !(y > 0.0)) return kMissing;
  const double r = y / mu - 1.0;
  return Checked(0.5 * f * ((w / fPhi) * r * r / y - 1.0));
}

double QVRLogLikeInvGaussian::ParamSecondDerivative(double mu, double y, double f,
                                                    double w) const {
  // The same record gives -0.5 * 1 * 1 / 2 = -0.25.
  if (mu == 0.0 || !(y > 0.0)) return kMissing;
  const double r = y / mu - 1.0;
  return Checked(-0.5 * f * (w / fPhi) * r * r / y);
}

// Gamma ---------------------------------------------------------------------

double QVRLogLikeGamma::AddKernel(double y, double mu, double f, double w) {
  // nu = w/phi is the record's shape; all four must be positive, and NaN fails the test.
  if (!(y > 0.0 && mu > 0.0 && w > 0.0 && fPhi > 0.0)) return kMissing;
  const double nu = w / fPhi;
  const double lnGammaNu = LnGamma(nu);
  if (MCMV::IsMissing(lnGammaNu)) return kMissing;
  // For y = mu and nu = 1: 1 * log 1 - 1 - lnGamma(1) = -1, so f times -1 is added.
  return AddToKernel(f * (nu * std::log(nu * y / mu) - nu * y / mu - lnGammaNu));
}

// Together with the nu log y inside the kernel this gives the density's (nu - 1) log y, weighted
// only by f.
double QVRLogLikeGamma::AddNonKernel(double y, double f, double, double, double) {
  if (!(y > 0.0)) return kMissing;
  return AddToNonKernel(-f * std::log(y));
}

// d nu / d log phi = -nu, hence the leading -nu. For r = 1, nu = 1: psi(1) is about -0.5772, so
// the value is about -0.5772 f.
double QVRLogLikeGamma::ParamDerivative(double mu, double y, double f, double w) const {
  if (!(y > 0.0 && mu > 0.0 && w > 0.0 && fPhi > 0.0)) return kMissing;
  const double nu = w / fPhi;
  const double r = y / mu;
  const double psi = MCMathFun::Digamma(nu);
  if (MCMV::IsMissing(psi)) return kMissing;
  return Checked(-nu * f * (std::log(r * nu) - psi + 1.0 - r));
}

// Differentiates the line above again; d psi(nu)/d log phi = -nu psi'(nu) brings in the trigamma.
double QVRLogLikeGamma::ParamSecondDerivative(double mu, double y, double f, double w) const {
  if (!(y > 0.0 && mu > 0.0 && w > 0.0 && fPhi > 0.0)) return kMissing;
  const double nu = w / fPhi;
  const double r = y / mu;
  const double psi = MCMathFun::Digamma(nu);
  const double psiPrime = MCMathFun::Trigamma(nu);
  if (MCMV::IsMissing(psi) || MCMV::IsMissing(psiPrime)) return kMissing;
  return Checked(nu * f * (std::log(r * nu) - (nu * psiPrime + psi) + 2.0 - r));
}

// Binomial ------------------------------------------------------------------

double QVRLogLikeBinomial::AddNonKernel(double, double f, double w, double n, double r) {
  // Needs usable counts with 0 <= r <= n.
  if (!Usable(n) || !Usable(r) || r < 0.0 || r > n) return kMissing;
  // log C(n, 0) = log C(n, n) = 0, so these records add nothing but still report the sum, or
  // missing if it was invalidated earlier.
  if (r == 0.0 || r == n) return MCMV::IsMissing(fNonKernel) ? kMissing : fNonKernel;
  const double a = LnGamma(n + 1.0);
  const double b = LnGamma(r + 1.0);
  const double c = LnGamma(n - r + 1.0);
  // Invalidates the whole sum rather than skipping the record, so a partial constant is never
  // reported as complete.
  if (MCMV::IsMissing(a) || MCMV::IsMissing(b) || MCMV::IsMissing(c)) return InvalidateNonKernel();
  // For n = 4, r = 2, w = f = phi = 1: log(24/(2*2)) / 4 = log 6 / 4, about 0.448.
  return AddToNonKernel((w / (n * fPhi)) * f * (a - b - c));
}

// Poisson -------------------------------------------------------------------

double QVRLogLikePoisson::AddNonKernel(double y, double f, double w, double, double) {
  // log 0! = 0, so a zero count adds nothing and only reports the sum, or missing once
  // invalidated.
  if (y == 0.0) return MCMV::IsMissing(fNonKernel) ? kMissing : fNonKernel;
  if (!(y > 0.0)) return kMissing;
  const double lnFactorial = LnGamma(y + 1.0);
  if (MCMV::IsMissing(lnFactorial)) return InvalidateNonKernel();
  // For y = 3, w = f = phi = 1 this adds -log 6, about -1.792.
  return AddToNonKernel(-(w / fPhi) * f * lnFactorial);
}

// Negative binomial ---------------------------------------------------------

double QVRLogLikeNegBinomial::AddKernel(double y, double mu, double f, double w) {
  // k > 0 is needed for a = 1/k; a missing kernel sum refuses the record before any log-gamma is
  // computed.
  if (!(fK > 0.0 && mu > 0.0) || MCMV::IsMissing(fKernel)) return kMissing;
  const double a = 1.0 / fK;
  const double lnGammaYA = LnGamma(y + a);
  const double lnGammaA = LnGamma(a);
  if (MCMV::IsMissing(lnGammaYA) || MCMV::IsMissing(lnGammaA)) return kMissing;
  // For k = 1, mu = 1, y = 0: a = 1, 0 - log 2 + 0 - 0, so -0.693 c is added; log1p keeps log(1 +
  // k mu) accurate for small k mu.
  const double c = (w / fPhi) * f;
  return AddToKernel(
      c * (y * std::log(fK * mu) - (y + a) * std::log1p(fK * mu) + lnGammaYA - lnGammaA));
}

// The only refusal here comes from LnGamma(y + 1).
double QVRLogLikeNegBinomial::AddNonKernel(double y, double f, double w, double, double) {
  const double lnFactorial = LnGamma(y + 1.0);
  if (MCMV::IsMissing(lnFactorial)) return kMissing;
  return AddToNonKernel(-(w / fPhi) * f * lnFactorial);
}

double QVRLogLikeNegBinomial::ParamDerivative(double mu, double y, double f, double w) const {
  // Unlike AddKernel, mu itself need not be positive; only 1 + k mu must be, for the logarithm.
  if (!(fPhi > 0.0 && fK > 0.0) || !(1.0 + fK * mu > 0.0)) return kMissing;
  const double a = 1.0 / fK;
  const double psiYA = MCMathFun::Digamma(y + a);
  const double psiA = MCMathFun::Digamma(a);
  if (MCMV::IsMissing(psiYA) || MCMV::IsMissing(psiA)) return kMissing;
  const double c = f * w / fPhi;
  // For k = 1, mu = 1, y = 1: psi(2) - psi(1) = 1, so the value is c (log 2 - 1), about -0.307 c,
  // and the added term is 0 since y = mu.
  double value = (c / fK) * (std::log1p(fK * mu) - psiYA + psiA);
  // fbNegBinLink is fixed at construction, set by CreateLogLikeFunc from the link type.
  if (!fbNegBinLink) value += c * (y - mu) / (1.0 + fK * mu);
  return Checked(value);
}

double QVRLogLikeNegBinomial::ParamSecondDerivative(double mu, double y, double f,
                                                    double w) const {
  if (!(fPhi > 0.0 && fK > 0.0) || !(1.0 + fK * mu > 0.0)) return kMissing;
  const double a = 1.0 / fK;
  const double psiYA = MCMathFun::Digamma(y + a);
  const double psiA = MCMathFun::Digamma(a);
  const double psiPrimeYA = MCMathFun::Trigamma(y + a);
  const double psiPrimeA = MCMathFun::Trigamma(a);
  if (MCMV::IsMissing(psiYA) || MCMV::IsMissing(psiA) || MCMV::IsMissing(psiPrimeYA) ||
      MCMV::IsMissing(psiPrimeA)) {
    return kMissing;
  }
  const double c = f * w / fPhi;
  const double onePlusKMu = 1.0 + fK * mu;
  // onePlusKMu is used only by the term added for other links.
  double bracket = -std::log1p(fK * mu) / fK + (psiYA - psiA) / fK +
                   (psiPrimeYA - psiPrimeA) / (fK * fK);
  if (!fbNegBinLink) {
    bracket += (mu - fK * mu * y + 2.0 * fK * mu * mu) / (onePlusKMu * onePlusKMu);
  }
  return Checked(c * bracket);
}

void QVRLogLikeNegBinomial::Display(std::ostream& out) const {
  out << "Loglikelihood function display start\n";
  DisplayMembers(out);
  DisplayLine(out, "Parameter k of the negative binomial distribution", fK);
  out << "Negative binomial link indicator: " << (fbNegBinLink ? "true" : "false") << '\n';
  out << "Loglikelihood function display end\n";
}

// Ordinal multinomial -------------------------------------------------------

double QVRLogLikeMultinomial::AddKernel(double, double mu, double f, double w) {
  // mu is the probability of the observed category; pi = 1 adds 0, pi = 0.5 with f = w = phi = 1
  // adds about -0.693.
  if (!(mu > 0.0 && mu <= 1.0)) return kMissing;
  return AddToKernel(f * w * std::log(mu) / fPhi);
}

double QVRLogLikeMultinomial::AddNonKernel(double, double, double, double, double) {
  // The constant comes only from AddMultinomialCoefficient, so a record only reports the current
  // sum.
  return MCMV::IsMissing(fNonKernel) ? kMissing : fNonKernel;
}

double QVRLogLikeMultinomial::AddMultinomialCoefficient(std::span<const double> counts,
                                                        double total) {
  // log of t!/prod c_j!; counts {1, 1} with total 2 give log 2, about 0.693, before division by
  // phi. Any failed log-gamma invalidates the whole sum.
  double coefficient = LnGamma(total + 1.0);
  if (MCMV::IsMissing(coefficient)) return InvalidateNonKernel();
  for (const double count : counts) {
    const double term = LnGamma(count + 1.0);
    if (MCMV::IsMissing(term)) return InvalidateNonKernel();
    coefficient -= term;
  }
  return AddToNonKernel(coefficient / fPhi);
}

// Factory -------------------------------------------------------------------

std::unique_ptr<IQVRLogLikeFunc> CreateLogLikeFunc(QVR::DistributionType distribution,
                                                   double numberOfCases, double parameter,
                                                   QVR::LinkType linkType) {
  using QVR::DistributionType;
  // parameter reaches only the negative binomial (k) and the Tweedie (p), and linkType only the
  // negative binomial; the other classes keep a case count of 0.
  switch (distribution) {
    case DistributionType::Normal: return std::make_unique<QVRLogLikeNormal>(numberOfCases);
    case DistributionType::Binomial: return std::make_unique<QVRLogLikeBinomial>();
    case DistributionType::Gamma: return std::make_unique<QVRLogLikeGamma>();
    case DistributionType::InverseGaussian:
      return std::make_unique<QVRLogLikeInvGaussian>(numberOfCases);
    case DistributionType::NegativeBinomial:
      return std::make_unique<QVRLogLikeNegBinomial>(
          numberOfCases, parameter, linkType == QVR::LinkType::NegativeBinomial);
    case DistributionType::Poisson: return std::make_unique<QVRLogLikePoisson>();
    case DistributionType::OrdinalMultinomial: return std::make_unique<QVRLogLikeMultinomial>();
    case DistributionType::Tweedie: return std::make_unique<QVRLogLikeTweedie>(parameter);
  }
  // Reached only for codes not listed in the switch.
  return nullptr;
}
