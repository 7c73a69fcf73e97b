// The casewise scores of one record. Every double is the system-missing
// value until the scorer sets it; a statistic that was not asked for, or
// that cannot be computed for the case, stays missing.
//
// A scalar record (every distribution but the ordinal multinomial) fills the
// single fields. A multinomial record fills one entry per threshold of the
// vectors (the cumulative linear predictors θ_j − x′β, their standard
// errors, the cumulative probabilities and their interval ends) and the
// predicted category; the leverage, the deviance-based, standardized and
// likelihood residuals and Cook's distance are never set on it.
//
// The predicted category is a category code of the dependent (the front
// end's coding), held as a double.
#pragma once

#include <vector>

#include "host/math/MCMV.h"

struct QVRScoreOutput {
  enum class Kind { Scalar, Multinomial };

  // Every double back to missing and every vector emptied (their storage is
  // kept, so that scoring case after case allocates nothing).
  void Reset(Kind kind);

  Kind fKind = Kind::Scalar;
  double fXBPred = MCMV::gMissingValue;         // η
  double fXBStdError = MCMV::gMissingValue;     // SE(η)
  double fMeanPred = MCMV::gMissingValue;       // μ
  double fMeanLower = MCMV::gMissingValue;      // "left end"
  double fMeanUpper = MCMV::gMissingValue;      // "right end"
  double fLeverage = MCMV::gMissingValue;
  double fResidual = MCMV::gMissingValue;
  double fPearsonResidual = MCMV::gMissingValue;
  double fDevianceResidual = MCMV::gMissingValue;
  double fStdPearsonResidual = MCMV::gMissingValue;
  double fStdDevianceResidual = MCMV::gMissingValue;
  double fLikelihoodResidual = MCMV::gMissingValue;
  double fCookDistance = MCMV::gMissingValue;
  std::vector<double> fvXBPred;       // "Predicted values of linear predictor"
  std::vector<double> fvXBStdError;   // "Estimated standard errors for linear predictor"
  std::vector<double> fvMeanPred;     // "Predicted values of the means"
  std::vector<double> fvMeanLower;    // "Confidence intervals for the means": one pair
  std::vector<double> fvMeanUpper;    //   per threshold, lower and upper end
  double fPredictedCategory = MCMV::gMissingValue;
};
