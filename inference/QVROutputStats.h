// Everything the output tables of a fitted model show, gathered in one
// record: parameters with their statistics, goodness of fit and information
// criteria, gradient and Hessian, the effect tests, the data summaries, the
// Lagrange multiplier test and the omnibus test. Every double starts missing.
// The pointers refer to objects owned by the component and are valid while
// it lives.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/design/QVRDataStats.h"
#include "engine/design/QVRFactorCounts.h"
#include "engine/optimizer/QVROptimizerForQVRM.h"
#include "engine/design/QVRRegrParameter.h"
#include "host/math/MCBitSet.h"
#include "host/math/MCMV.h"
#include "host/math/MCSymMatrix.h"
#include "inference/QVRModelTestStats.h"
#include "inference/QVRRegrParameterStats.h"

class QVRInference;
class QVROmnibusTest;
class QVRTypeILRStats;
class QVRTypeIIILRStats;
namespace MCComponentDisplay {
class DisplayContext;
}

class QVROutputStats {
 public:
  QVROutputStats() = default;
  // Copies the statistics of the fit, its inference and (may be null) its
  // omnibus test.
  QVROutputStats(const QVROptimizerForQVRM& fit, const QVRInference& inference, const QVROmnibusTest* omnibus,
                 const std::vector<QVRRegrParameter>& parameters);

  void Display(const MCComponentDisplay::DisplayContext& display) const;

  std::vector<double> fMeanValues;              // means of the covariates, in settings order
  std::vector<double> fParamEstimates;          // β on the original scale, then φ (and k)
  std::vector<QVRRegrParameter> fParameters;    // "fParameters and fParamStats: total model parameters"
  std::vector<QVRRegrParameterStats> fParamStats;
  double fPopulationSize = MCMV::gMissingValue;  // N, the number of cases of the degrees of freedom
  double fNDegFreedom = MCMV::gMissingValue;
  MCSymMatrix fCovariance;                       // of the regression parameters, original scale
  MCSymMatrix fCorrelation;
  double fDeviance = MCMV::gMissingValue;
  double fScaleDeviance = MCMV::gMissingValue;
  double fDevianceByDegFreedom = MCMV::gMissingValue;
  double fPearsonChiSquare = MCMV::gMissingValue;
  double fScalePearsonChiSquare = MCMV::gMissingValue;
  double fPearsonChiSquareByDegFreedom = MCMV::gMissingValue;
  double fLogLikehood = MCMV::gMissingValue;
  double fLogLikehoodScaleFixed = MCMV::gMissingValue;
  double fAIC = MCMV::gMissingValue;
  double fAICC = MCMV::gMissingValue;
  double fBIC = MCMV::gMissingValue;
  double fCAIC = MCMV::gMissingValue;
  const MCSymMatrix* fpHessianMatrix = nullptr;  // original scale, with log φ or log k when estimated
  std::vector<double> fGradientVector;
  const QVRModelTestStats* fpTypeIModelTestStats = nullptr;
  const QVRModelTestStats* fpTypeIIIModelTestStats = nullptr;
  MCBitSet fRedundancy;                          // the fit's final set of non-redundant parameters
  QVRFactorCounts fFactorCounts;
  QVREventsCount fEventsCount;
  QVRDataStats fDataStats;
  double fLagrangeMultDist = MCMV::gMissingValue;  // statistic
  double fLagrangeMultSig = MCMV::gMissingValue;
  double fLagrangeMultDF = MCMV::gMissingValue;
  QVRLagrangeMultiplierResults fLagrangeMultResults;  // with the directional p-values
  double fOmnibusDist = MCMV::gMissingValue;
  double fOmnibusDF = MCMV::gMissingValue;
  double fOmnibusSig = MCMV::gMissingValue;
  bool fbOmnibusFailedInitModel = false;
  // Goodness-of-fit inputs the tables footnote: N′ of the criteria and k.
  double fNPrime = MCMV::gMissingValue;
  int32_t fNCriteriaParams = 0;
  // The likelihood-ratio effect tests, each with its own status (null when
  // not computed), and the profile-likelihood searches: per interval
  // (regression parameters, then the scale or k estimated by maximum
  // likelihood) how the lower and the upper search ended and their
  // iterations (empty without profile intervals).
  const QVRTypeILRStats* fpTypeILRStats = nullptr;
  const QVRTypeIIILRStats* fpTypeIIILRStats = nullptr;
  std::vector<std::pair<QVR::QVRStatus, QVR::QVRStatus>> fvPLCIStatuses;
  std::vector<std::pair<int32_t, int32_t>> fvPLCIIterations;
};
