// The regression-based overdispersion test of Cameron and Trivedi for a
// Poisson model: with t = (y − μ)² − y, the auxiliary regression of t/μ on μ
// through the origin estimates α of the negative binomial variance
// μ + αμ²:
//   α̂ = Σ f t / Σ f μ²,
//   SE = √x, x = (α̂ N₂ + N₁ + α̂² N₃)/(N − 1)/Σ f μ² with N₁ = Σ f (t/μ)²,
//   N₂ = −2 Σ f t, N₃ = Σ f μ² (the residual sum of squares over N − 1),
//   z = α̂/SE; upper p = 1 − Φ(z), lower Φ(z), two-sided 2(1 − Φ(|z|)).
// N is the sum of frequency weights of the complete cases. α̂ is missing
// when Σ f μ² = 0; SE when N = 1, Σ f μ² = 0 or x < 0; z when SE is 0 or
// missing. Records with μ = 0 are skipped.
#pragma once

#include "inference/IQVRLagrangeMultiplierTest.h"

class QVRCTLMTest final : public IQVRLagrangeMultiplierTest {
 public:
  explicit QVRCTLMTest(double nCases) : fN(nCases) {}

  double Statistic() const override;
  double PValue() const override { return PValueUpper(); }
  double PValueUpper() const override;
  double PValueLower() const override;
  double PValueTwoSided() const override;
  bool AddRecord(const QVRDesignMatrixRow& row, double mu, double linkDerivative, double variance) override;
  void Display(std::ostream& out) const override;

  double GetAlpha() const;
  double GetStdError() const;

 private:
  double fValue = MCMV::gMissingValue;  // "fValue": the statistic once fed
  double fAlphaNumerator = 0.0;
  double fStdErrNumerator1 = 0.0;
  double fStdErrNumerator2 = 0.0;
  double fStdErrNumerator3 = 0.0;
  double fDenominator = 0.0;
  const double fN;
};
