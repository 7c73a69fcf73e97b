// The per-record formula objects a likelihood pass needs, built once from the
// settings: the link (g, g⁻¹ and their derivatives) and the variance,
// log-likelihood, deviance and Pearson functions of the distribution. SetK
// carries a new negative binomial k to every object that depends on it.
#pragma once

#include <memory>

#include "engine/families/QVRDevianceFunc.h"
#include "engine/links/QVRLinkFunc.h"
#include "engine/families/QVRLogLikeFunc.h"
#include "engine/families/QVRPearsonFunc.h"
#include "engine/families/QVRVarianceFunc.h"

namespace QVR {
class QVRSettings;
}

// True when the scale φ is estimated by maximum likelihood: scale type MLE
// for a distribution with a free scale (normal, gamma, inverse Gaussian,
// Tweedie).
bool IsScaleEstimated(const QVR::QVRSettings& settings);
// True when the negative binomial k is estimated by maximum likelihood.
bool IsKEstimated(const QVR::QVRSettings& settings);

struct QVRStatFactoryFamily {
  QVRStatFactoryFamily(const QVR::QVRSettings& settings, double numberOfCases);

  // True when every object the distribution needs exists (the multinomial
  // has no variance function).
  bool IsComplete() const;
  // k > 0 (and finite) is stored in the link, variance, log-likelihood and
  // deviance objects; anything else is refused.
  bool SetK(double k);
  double GetK() const { return fK; }

  std::unique_ptr<IQVRLinkFunc> fpLink;
  std::unique_ptr<IQVRVarianceFunc> fpVariance;
  std::unique_ptr<IQVRLogLikeFunc> fpLogLike;
  std::unique_ptr<IQVRDevianceFunc> fpDeviance;
  std::unique_ptr<IQVRPearsonFunc> fpPearson;
  bool fbMultinomial = false;
  bool fbNegBinomial = false;
  bool fbNegBinLink = false;

 private:
  double fK = 0.0;
};
