// The Lagrange multiplier (score) test of the ancillary parameter of a fitted
// model: the scale φ, or the negative binomial k, at a fixed value, or the
// negative binomial overdispersion of a Poisson model. The test is fed every
// valid record at the fitted values (AddRecord) and then answers its
// statistic, degrees of freedom and p-values; a value that cannot be
// computed is the missing value.
#pragma once

#include <ostream>

#include "engine/design/QVRDesignMatrixRow.h"
#include "host/math/MCMV.h"

class IQVRLagrangeMultiplierTest {
 public:
  virtual ~IQVRLagrangeMultiplierTest() = default;
  virtual double Statistic() const = 0;
  virtual double PValue() const = 0;
  virtual double PValueUpper() const { return MCMV::gMissingValue; }
  virtual double PValueLower() const { return MCMV::gMissingValue; }
  virtual double PValueTwoSided() const { return MCMV::gMissingValue; }
  virtual double DegreesOfFreedom() const { return 1.0; }
  // One record at the fitted values: its design row (response, weights,
  // effect values), fitted mean μ, link derivative g′(μ) and variance V(μ).
  // False when the record does not enter the test.
  virtual bool AddRecord(const QVRDesignMatrixRow& row, double mu, double linkDerivative, double variance) = 0;
  virtual void Display(std::ostream& out) const = 0;
};
