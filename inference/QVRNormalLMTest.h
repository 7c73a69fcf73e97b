// Score test of the scale φ (normal, gamma, inverse Gaussian, Tweedie) or of
// the negative binomial k at a fixed value θ₀, with the regression
// parameters at their estimates.
//
// Per valid record: the score U_i = ∂ℓ_i/∂log θ and the second derivative
// ∂²ℓ_i/∂(log θ)² of the family's log-likelihood at θ₀ (ParamDerivative,
// ParamSecondDerivative), and the cross-derivative c_i x_i with the linear
// predictor,
//   c = −f ω (y − μ)/(V φ g′)                 scale, or k with another link,
//       with −f ω k (y − μ)/((kμ + 1)² φ g′)  for the negative binomial,
//   c = f ω μ/φ                               negative binomial link.
// With U = ΣU_i, a = −Σ c_i x_i carried to the coordinates of the covariance
// C of the regression parameters, the efficient information is
//   I = −Σ ∂²ℓ_i/∂(log θ)² − a′Ca
// and the statistic U²/I on 1 degree of freedom (missing when U or I is
// missing or I = 0); the directional p-values are missing. Without a
// covariance, C is the generalized inverse of the given information matrix
// (CholInverse with the singularity tolerance); a failed inversion makes I
// missing.
#pragma once

#include <memory>
#include <vector>

#include "engine/settings/QVREnums.h"
#include "engine/families/QVRLogLikeFunc.h"
#include "host/math/MCRectMatrix.h"
#include "host/math/MCSymMatrix.h"
#include "inference/IQVRLagrangeMultiplierTest.h"

class QVRNormalLMTest final : public IQVRLagrangeMultiplierTest {
 public:
  // logLike: the family's log-likelihood set to the tested value (its scale
  // φ, and k for the negative binomial) and ready for AddKernel. nParams:
  // the length of the design rows. kTest: the tested parameter is k.
  QVRNormalLMTest(std::unique_ptr<IQVRLogLikeFunc> logLike, int nParams, double phi, double testedValue, bool kTest,
                  bool negBinLink, QVR::ScaleType scaleType);

  // C of the regression parameters; rowsToParams (may be null: identity)
  // maps row coordinates to C's, a_C = T′a (T = the design's inverse
  // transformation, since gradients carry as T′).
  void SetCovariance(MCSymMatrix covariance, const MCRectMatrix* rowsToParams);
  // The information to invert instead, with the pivot tolerance.
  void SetHessian(MCSymMatrix hessian, double singularTol, const MCRectMatrix* rowsToParams);

  double Statistic() const override;
  double PValue() const override;
  bool AddRecord(const QVRDesignMatrixRow& row, double mu, double linkDerivative, double variance) override;
  void Display(std::ostream& out) const override;

  double GetScore() const { return fValue; }
  double GetInformation() const;

 private:
  std::unique_ptr<IQVRLogLikeFunc> fpLogLike;
  double fValue = 0.0;            // "fValue": the score sum
  double fSecondDerivative = 0.0;  // the sum of second derivatives
  std::vector<double> fvPartA;     // "fPartA"
  MCSymMatrix fMatrix;             // covariance, or the Hessian to invert
  bool fbIsHessian = false;
  bool fbHasMatrix = false;
  double fSingularTol = 1e-12;
  const MCRectMatrix* fpRowsToParams = nullptr;
  const double fPhi;
  const double fTestedValue;  // the scale value or k under test
  const bool fbKTest;
  const bool fbNegBinLink;    // the link is the negative binomial link
  const QVR::ScaleType fScaleType;
};
