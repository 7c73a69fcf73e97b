// Deviance accumulators: the sum over records of the unit deviances
// d(y, mu) = 2 (l(y; y) - l(mu; y)) scaled by phi, weighted.
//
// Contract: Reset() zeroes the sum; AddRecord(mu, y, f, w, m) adds the
// contribution of one record (mean mu, response y, frequency weight f, scale
// weight w, binomial trials multiplier m) and returns the new sum, or returns
// MCMV::gMissingValue and leaves the sum unchanged when the record cannot be
// evaluated (the caller counts it as invalid). AddMultinomialRecord adds an
// ordinal multinomial record (observed counts, category probabilities, total
// n); only the multinomial class implements it. SetParameter(k) replaces the
// negative binomial k. No allocation, no exceptions.
// Below, 2fw stands for 2 f w.
#pragma once

#include <memory>
#include <ostream>
#include <span>

#include "engine/settings/QVREnums.h"

class IQVRDevianceFunc {
 public:
  virtual ~IQVRDevianceFunc() = default;
  // An independent copy, for the partial sums of one chunk of a pass.
  virtual std::unique_ptr<IQVRDevianceFunc> Clone() const = 0;
  virtual double AddRecord(double mu, double y, double f, double w, double m) = 0;
  // Returns the missing value: single-response families have no such record.
  virtual double AddMultinomialRecord(std::span<const double> observed,
                                      std::span<const double> probabilities, double n);
  virtual void SetParameter(double k) {}
  virtual void Display(std::ostream& out) const;

  void Reset() { fDeviance = 0.0; }
  double GetSum() const { return fDeviance; }

 protected:
  // Adds one record's contribution (see QVRFamilyGuards::Accumulate).
  double Add(double contribution);

  double fDeviance = 0.0; // "Deviance value"
};

// f w (y - mu)^2. Always valid.
class QVRDevianceNormal : public IQVRDevianceFunc {
 public:
  std::unique_ptr<IQVRDevianceFunc> Clone() const override { return std::make_unique<QVRDevianceNormal>(*this); }
  double AddRecord(double mu, double y, double f, double w, double m) override;
};

// Needs m not missing and 0 < mu < 1. 0 < y < 1:
// 2fw m [y log(y/mu) + (1 - y) log((1 - y)/(1 - mu))]; y = 0: -2fw m log(1 - mu);
// y = 1: -2fw m log mu; any other y adds nothing and returns the sum.
class QVRDevianceBinomial : public IQVRDevianceFunc {
 public:
  std::unique_ptr<IQVRDevianceFunc> Clone() const override { return std::make_unique<QVRDevianceBinomial>(*this); }
  double AddRecord(double mu, double y, double f, double w, double m) override;
};

// 2fw (y/mu - log(y/mu) - 1) for mu > 0 and y > 0.
class QVRDevianceGamma : public IQVRDevianceFunc {
 public:
  std::unique_ptr<IQVRDevianceFunc> Clone() const override { return std::make_unique<QVRDevianceGamma>(*this); }
  double AddRecord(double mu, double y, double f, double w, double m) override;
};

// f w (y/mu - 1)^2 / y for mu != 0 and y > 0.
class QVRDevianceInvGaussian : public IQVRDevianceFunc {
 public:
  std::unique_ptr<IQVRDevianceFunc> Clone() const override { return std::make_unique<QVRDevianceInvGaussian>(*this); }
  double AddRecord(double mu, double y, double f, double w, double m) override;
};

// Needs y >= 0, mu >= 0 and 2fw != 0. y = 0: 2fw mu; y > 0 (then mu > 0):
// 2fw (y log(y/mu) - (y - mu)).
class QVRDeviancePoisson : public IQVRDevianceFunc {
 public:
  std::unique_ptr<IQVRDevianceFunc> Clone() const override { return std::make_unique<QVRDeviancePoisson>(*this); }
  double AddRecord(double mu, double y, double f, double w, double m) override;
};

// a = 1/k. y > 0 and mu > 0: 2fw (y log(y/mu) - (y + a) log((y + a)/(mu + a)));
// y = 0 with k > 0 and 1 + k mu > 0: 2fw log(1 + k mu)/k. A perfectly fitted
// record (y = mu) adds 0 and is valid.
class QVRDevianceNegBinomial : public IQVRDevianceFunc {
 public:
  std::unique_ptr<IQVRDevianceFunc> Clone() const override { return std::make_unique<QVRDevianceNegBinomial>(*this); }
  explicit QVRDevianceNegBinomial(double k) : fK(k) {}
  double AddRecord(double mu, double y, double f, double w, double m) override;
  void SetParameter(double k) override { fK = k; }
  void Display(std::ostream& out) const override;
  double GetK() const { return fK; }

 private:
  double fK;
};

// Needs 1 < p < 2, mu != 0 and the powers y^(2-p), mu^(1-p), mu^(2-p):
// 2fw [y^(2-p) - (2-p) y mu^(1-p) + (1-p) mu^(2-p)] / ((2-p)(1-p)).
// y = 0 gives 2fw mu^(2-p)/(2-p).
class QVRDevianceTweedie : public IQVRDevianceFunc {
 public:
  std::unique_ptr<IQVRDevianceFunc> Clone() const override { return std::make_unique<QVRDevianceTweedie>(*this); }
  explicit QVRDevianceTweedie(double p) : fPower(p) {}
  double AddRecord(double mu, double y, double f, double w, double m) override;
  void Display(std::ostream& out) const override;
  double GetPower() const { return fPower; }

 private:
  const double fPower;
};

// Ordinal multinomial: AddRecord is refused (missing). AddMultinomialRecord
// needs vectors of the same length; each category j with o_j > 0, n > 0 and
// pi_j > 0 adds 2 o_j log(o_j/(pi_j n)); the others add nothing.
class QVRDevianceMultinomial : public IQVRDevianceFunc {
 public:
  std::unique_ptr<IQVRDevianceFunc> Clone() const override { return std::make_unique<QVRDevianceMultinomial>(*this); }
  double AddRecord(double mu, double y, double f, double w, double m) override;
  double AddMultinomialRecord(std::span<const double> observed,
                              std::span<const double> probabilities, double n) override;
};

// Builds the deviance accumulator of a distribution code; `parameter` is k for
// the negative binomial and p for the Tweedie. Null for codes outside 0..7.
std::unique_ptr<IQVRDevianceFunc> CreateDevianceFunc(QVR::DistributionType distribution,
                                                     double parameter);
