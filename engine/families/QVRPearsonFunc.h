// Pearson chi-square accumulators: the sum over records of the squared
// residuals standardised by the variance function.
//
// Contract: Reset() zeroes the sum; AddRecord(mu, y, V, f, w, m) adds one
// record with variance V = V(mu) and returns the new sum, or the missing value
// with the sum unchanged when V <= 0 (or the term is not finite).
// AddMultinomialRecord adds an ordinal multinomial record; only the
// multinomial class implements it. No allocation, no exceptions.
#pragma once

#include <memory>
#include <ostream>
#include <span>

#include "engine/settings/QVREnums.h"

class IQVRPearsonFunc {
 public:
  virtual ~IQVRPearsonFunc() = default;
  // An independent copy, for the partial sums of one chunk of a pass.
  virtual std::unique_ptr<IQVRPearsonFunc> Clone() const = 0;
  virtual double AddRecord(double mu, double y, double V, double f, double w, double m) = 0;
  // Returns the missing value: single-response families have no such record.
  virtual double AddMultinomialRecord(std::span<const double> observed,
                                      std::span<const double> probabilities, double n);
  virtual void Display(std::ostream& out) const;

  void Reset() { fPearson = 0.0; }
  double GetSum() const { return fPearson; }

 protected:
  double Add(double contribution);

  double fPearson = 0.0; // "Pearson value"
};

// (y - mu)^2 / V f w, for V > 0.
class QVRPearson : public IQVRPearsonFunc {
 public:
  std::unique_ptr<IQVRPearsonFunc> Clone() const override { return std::make_unique<QVRPearson>(*this); }
  double AddRecord(double mu, double y, double V, double f, double w, double m) override;
};

// (y - mu)^2 / V f w m for V > 0 and m not missing (y, mu proportions, m trials).
class QVRPearsonBinomial : public IQVRPearsonFunc {
 public:
  std::unique_ptr<IQVRPearsonFunc> Clone() const override { return std::make_unique<QVRPearsonBinomial>(*this); }
  double AddRecord(double mu, double y, double V, double f, double w, double m) override;
};

// AddRecord is refused (missing). AddMultinomialRecord(o, pi, n) needs vectors
// of the same length; for n > 0 each category with pi_j > 0 adds
// (o_j - n pi_j)^2/(n pi_j); n <= 0 adds nothing.
class QVRPearsonMultinomial : public IQVRPearsonFunc {
 public:
  std::unique_ptr<IQVRPearsonFunc> Clone() const override { return std::make_unique<QVRPearsonMultinomial>(*this); }
  double AddRecord(double mu, double y, double V, double f, double w, double m) override;
  double AddMultinomialRecord(std::span<const double> observed,
                              std::span<const double> probabilities, double n) override;
};

// The binomial class for the binomial, the multinomial class for the ordinal
// multinomial, QVRPearson for every other code.
std::unique_ptr<IQVRPearsonFunc> CreatePearsonFunc(QVR::DistributionType distribution);
