// Log-likelihood accumulators, split into a kernel (the part that depends on
// the mean) and a non-kernel part (the normalising constant), with the
// derivatives with respect to the ancillary parameter.
//
// Contract: Reset(phi) stores the scale phi and zeroes both sums. For one
// record with response y, mean mu, frequency weight f and scale weight w (the
// record's scale is phi_i = phi/w):
//   AddKernel(y, mu, f, w)            adds the kernel contribution;
//   AddNonKernel(y, f, w, n, r)       adds the non-kernel contribution (n
//                                     trials and r events: binomial only);
// both return the new sum, or MCMV::gMissingValue with the sum unchanged when
// the record cannot be evaluated. A failed log-gamma in the binomial or
// Poisson non-kernel part (or in the multinomial coefficient) sets the
// non-kernel sum itself to missing, and it stays missing until Reset.
//   ParamDerivative(mu, y, f, w)      d l_i / d log(phi), or d l_i / d log(k)
//                                     for the negative binomial, at fixed eta;
//   ParamSecondDerivative(mu, y, f, w) the second derivative on the same scale;
// missing where the family has no ancillary parameter (binomial, Poisson,
// multinomial) or the record cannot be evaluated.
// The full log-likelihood is GetKernel() + GetNonKernel(). No allocation, no
// exceptions.
#pragma once

#include <memory>
#include <ostream>
#include <span>

#include "engine/families/QVRFamilyGuards.h"
#include "engine/settings/QVREnums.h"
#include "engine/passes/QVRLineVector.h"

// Each object takes whole cache lines: the copies that the threads of a pass
// add their records into never share a line.
class alignas(kQVRCacheLine) IQVRLogLikeFunc {
 public:
  explicit IQVRLogLikeFunc(double numberOfCases = 0.0) : fNCases(numberOfCases) {}
  virtual ~IQVRLogLikeFunc() = default;

  // An independent copy (parameters, sums and caches), for the partial sums
  // of one chunk of a pass.
  virtual std::unique_ptr<IQVRLogLikeFunc> Clone() const = 0;
  virtual double AddKernel(double y, double mu, double f, double w) = 0;
  virtual double AddNonKernel(double y, double f, double w, double n, double r) = 0;
  virtual double ParamDerivative(double mu, double y, double f, double w) const;
  virtual double ParamSecondDerivative(double mu, double y, double f, double w) const;
  virtual void SetParameter(double k) {}
  virtual void Display(std::ostream& out) const;
  // Non-kernel part of an ordinal multinomial record; only the multinomial
  // class implements it, the others return the missing value.
  virtual double AddMultinomialCoefficient(std::span<const double> counts, double total);

  void Reset(double phi) {
    fPhi = phi;
    fKernel = 0.0;
    fNonKernel = 0.0;
  }
  double GetKernel() const { return fKernel; }
  double GetNonKernel() const { return fNonKernel; }
  double GetPhi() const { return fPhi; }
  double GetNumberOfCases() const { return fNCases; }

 protected:
  double AddToKernel(double contribution);
  double AddToNonKernel(double contribution);
  // Marks the non-kernel sum as missing (a failed log-gamma) and returns it.
  double InvalidateNonKernel();
  void DisplayMembers(std::ostream& out) const;

  const double fNCases;      // "The number of cases"
  double fPhi = 1.0;         // "Parameter phi"
  double fKernel = 0.0;      // "Kernel loglikelihood"
  double fNonKernel = 0.0;   // "Non-kernel part of the full loglikelihood"
};

// Kernel -(f/2)[log phi_i + (y - mu)^2/phi_i], needs w > 0 and phi > 0.
// Non-kernel -f log(2 pi)/2 whatever y is.
// d/dlog phi = (f/2)((w/phi)(y - mu)^2 - 1); second -(f/2)(w/phi)(y - mu)^2.
class QVRLogLikeNormal final : public IQVRLogLikeFunc {
 public:
  std::unique_ptr<IQVRLogLikeFunc> Clone() const override { return std::make_unique<QVRLogLikeNormal>(*this); }
  using IQVRLogLikeFunc::IQVRLogLikeFunc;
  double AddKernel(double y, double mu, double f, double w) override;
  double AddNonKernel(double y, double f, double w, double n, double r) override;
  double ParamDerivative(double mu, double y, double f, double w) const override;
  double ParamSecondDerivative(double mu, double y, double f, double w) const override;
};

// Kernel -(f/2)[log(phi_i y) + (y/mu - 1)^2/(phi_i y) + 2 log y], needs y > 0,
// mu != 0 (and w > 0, phi > 0 for the logarithm). Non-kernel -f log(2 pi)/2.
// d/dlog phi = (f/2)((w/phi)(y/mu - 1)^2/y - 1); second
// -(f/2)(w/phi)(y/mu - 1)^2/y.
class QVRLogLikeInvGaussian : public IQVRLogLikeFunc {
 public:
  std::unique_ptr<IQVRLogLikeFunc> Clone() const override { return std::make_unique<QVRLogLikeInvGaussian>(*this); }
  using IQVRLogLikeFunc::IQVRLogLikeFunc;
  double AddKernel(double y, double mu, double f, double w) override;
  double AddNonKernel(double y, double f, double w, double n, double r) override;
  double ParamDerivative(double mu, double y, double f, double w) const override;
  double ParamSecondDerivative(double mu, double y, double f, double w) const override;
};

// nu = w/phi (the shape), r = y/mu. Kernel f[nu log(nu y/mu) - nu y/mu -
// lnGamma(nu)], needs y > 0, mu > 0, w > 0. Non-kernel -f log y (y > 0).
// d/dlog phi = -nu f[log(r nu) - psi(nu) + 1 - r];
// second nu f[log(r nu) - (nu psi'(nu) + psi(nu)) + 2 - r].
class QVRLogLikeGamma : public IQVRLogLikeFunc {
 public:
  std::unique_ptr<IQVRLogLikeFunc> Clone() const override { return std::make_unique<QVRLogLikeGamma>(*this); }
  using IQVRLogLikeFunc::IQVRLogLikeFunc;
  double AddKernel(double y, double mu, double f, double w) override;
  double AddNonKernel(double y, double f, double w, double n, double r) override;
  double ParamDerivative(double mu, double y, double f, double w) const override;
  double ParamSecondDerivative(double mu, double y, double f, double w) const override;
};

// y is the proportion of events. Kernel (w/phi) f [y log mu + (1 - y) log(1 - mu)]
// on 0 < mu < 1; y = 0 needs only mu < 1, y = 1 only mu > 0.
// Non-kernel for 0 < r < n: (w/(n phi)) f [lnGamma(n+1) - lnGamma(r+1) -
// lnGamma(n-r+1)]; nothing for r = 0 or r = n; missing for r < 0 or r > n.
class QVRLogLikeBinomial final : public IQVRLogLikeFunc {
 public:
  std::unique_ptr<IQVRLogLikeFunc> Clone() const override { return std::make_unique<QVRLogLikeBinomial>(*this); }
  using IQVRLogLikeFunc::IQVRLogLikeFunc;
  double AddKernel(double y, double mu, double f, double w) override;
  double AddNonKernel(double y, double f, double w, double n, double r) override;
};

// Kernel (w/phi) f (y log mu - mu), needs mu > 0 when y != 0; y = 0 adds
// -(w/phi) f mu for any mu; a zero multiplier (w/phi) f adds nothing.
// Non-kernel -(w/phi) f lnGamma(y + 1) for y > 0, nothing for y = 0, missing
// for y < 0.
class QVRLogLikePoisson final : public IQVRLogLikeFunc {
 public:
  std::unique_ptr<IQVRLogLikeFunc> Clone() const override { return std::make_unique<QVRLogLikePoisson>(*this); }
  using IQVRLogLikeFunc::IQVRLogLikeFunc;
  double AddKernel(double y, double mu, double f, double w) override;
  double AddNonKernel(double y, double f, double w, double n, double r) override;
  // AddKernel with log mu given (under the log link, the linear predictor
  // itself, finite wherever mu > 0): the same sum, branching on mu > 0 (which
  // nearly always holds) rather than on y = 0 (which real counts mix with
  // other values), since 0·log mu − mu is −mu exactly for a finite log mu.
  double AddKernelAtLog(double y, double mu, double logMu, double f, double w);
};

// a = 1/k, c = (w/phi) f. Kernel c[y log(k mu) - (y + a) log(1 + k mu) +
// lnGamma(y + a) - lnGamma(a)], needs k > 0, mu > 0 and a kernel sum that is
// not missing. Non-kernel -c lnGamma(y + 1).
// d/dlog k = (c/k)[log(1 + k mu) - psi(y + a) + psi(a)] + c(y - mu)/(1 + k mu);
// second c[-log(1 + k mu)/k + (psi(y + a) - psi(a))/k + (psi'(y + a) -
// psi'(a))/k^2 + (mu - k mu y + 2k mu^2)/(1 + k mu)^2]. With the negative
// binomial link eta fixes k mu, so the last term of each is left out.
class QVRLogLikeNegBinomial : public IQVRLogLikeFunc {
 public:
  std::unique_ptr<IQVRLogLikeFunc> Clone() const override { return std::make_unique<QVRLogLikeNegBinomial>(*this); }
  QVRLogLikeNegBinomial(double numberOfCases, double k, bool negBinomialLink)
      : IQVRLogLikeFunc(numberOfCases), fK(k), fbNegBinLink(negBinomialLink) {}
  double AddKernel(double y, double mu, double f, double w) override;
  double AddNonKernel(double y, double f, double w, double n, double r) override;
  double ParamDerivative(double mu, double y, double f, double w) const override;
  double ParamSecondDerivative(double mu, double y, double f, double w) const override;
  void SetParameter(double k) override { fK = k; }
  void Display(std::ostream& out) const override;
  double GetK() const { return fK; }
  bool IsNegBinomialLink() const { return fbNegBinLink; }

 private:
  double fK;                // "Parameter k of the negative binomial distribution"
  const bool fbNegBinLink;  // "Negative binomial link indicator"
};

// AddKernel(y, pi, f, w) takes the probability pi of the observed category:
// f w log(pi)/phi for 0 < pi <= 1. AddNonKernel adds nothing; the
// non-kernel part comes from AddMultinomialCoefficient(counts c, total t):
// [lnGamma(t + 1) - sum_j lnGamma(c_j + 1)]/phi.
class QVRLogLikeMultinomial : public IQVRLogLikeFunc {
 public:
  std::unique_ptr<IQVRLogLikeFunc> Clone() const override { return std::make_unique<QVRLogLikeMultinomial>(*this); }
  using IQVRLogLikeFunc::IQVRLogLikeFunc;
  double AddKernel(double y, double mu, double f, double w) override;
  double AddNonKernel(double y, double f, double w, double n, double r) override;
  double AddMultinomialCoefficient(std::span<const double> counts, double total) override;
};

// Builds the log-likelihood accumulator of a distribution code. The normal,
// inverse Gaussian and negative binomial keep `numberOfCases`; the negative
// binomial takes k = parameter and notes whether `linkType` is its own link;
// the Tweedie (QVRLogLikeTweedie.h) takes p = parameter. Null for codes
// outside 0..7.
std::unique_ptr<IQVRLogLikeFunc> CreateLogLikeFunc(QVR::DistributionType distribution,
                                                   double numberOfCases, double parameter,
                                                   QVR::LinkType linkType);

// The per-record kernels of the most used classes are defined here, so that
// a pass specialised for them (QVRStatFactory) can inline them.

inline double IQVRLogLikeFunc::AddToKernel(double contribution) {
  return QVRFamilyGuards::Accumulate(fKernel, contribution);
}

inline double QVRLogLikeNormal::AddKernel(double y, double mu, double f, double w) {
  using namespace QVRFamilyGuards;
  if (!(w > 0.0 && fPhi > 0.0)) return kMissing;
  const double phiI = fPhi / w;
  return AddToKernel(-0.5 * f * (std::log(phiI) + (y - mu) * (y - mu) / phiI));
}

inline double QVRLogLikeBinomial::AddKernel(double y, double mu, double f, double w) {
  using namespace QVRFamilyGuards;
  const double c = (w / fPhi) * f;
  if (y == 0.0) {
    if (!(mu < 1.0)) return kMissing;
    return AddToKernel(c * std::log1p(-mu));
  }
  if (y == 1.0) {
    if (!(mu > 0.0)) return kMissing;
    return AddToKernel(c * std::log(mu));
  }
  if (!(mu > 0.0 && mu < 1.0)) return kMissing;
  return AddToKernel(c * (y * std::log(mu) + (1.0 - y) * std::log1p(-mu)));
}

inline double QVRLogLikePoisson::AddKernelAtLog(double y, double mu, double logMu, double f, double w) {
  using namespace QVRFamilyGuards;
  const double c = (w / fPhi) * f;
  if (c == 0.0) return MCMV::IsMissing(fKernel) ? kMissing : fKernel;
  if (!(mu > 0.0)) return y == 0.0 ? AddToKernel(-c * mu) : kMissing;
  return AddToKernel(c * (y * logMu - mu));
}

inline double QVRLogLikePoisson::AddKernel(double y, double mu, double f, double w) {
  // log mu only where it enters: a zero count adds −c·mu (0·0 − mu), and
  // mu ≤ 0 never reaches the logarithm.
  return AddKernelAtLog(y, mu, y == 0.0 || !(mu > 0.0) ? 0.0 : std::log(mu), f, w);
}
