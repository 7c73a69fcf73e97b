// Shared helpers of the family tests: one record's full log-likelihood through
// the log-likelihood objects, and a five-point central difference.
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <span>

#include "engine/settings/QVREnums.h"
#include "engine/families/QVRLogLikeFunc.h"
#include "engine/families/QVRLogLikeTweedie.h"
#include "host/math/MCMV.h"

namespace family_test {

inline double NumericDerivative(const std::function<double(double)>& f, double x, double h) {
  return (-f(x + 2 * h) + 8 * f(x + h) - 8 * f(x - h) + f(x - 2 * h)) / (12 * h);
}

// Kernel + non-kernel of one record with frequency weight f, from a fresh
// object reset to phi. For the binomial, y is the proportion r/n and the
// record's weight is w n; for the Tweedie the index window is computed over
// `tweedieWindow` (the record itself when empty). Missing when either part is.
inline double FullLogLikelihood(QVR::DistributionType dist, double y, double mu, double phi,
                                double w, double param, double f = 1.0,
                                std::span<const double> tweedieWindow = {}) {
  std::unique_ptr<IQVRLogLikeFunc> ll =
      CreateLogLikeFunc(dist, 1.0, param, QVR::LinkType::Log);
  ll->Reset(phi);
  double n = 0.0;
  double r = 0.0;
  double weight = w;
  if (dist == QVR::DistributionType::Binomial) {
    n = param;
    r = std::round(y * n);
    weight = w * n;
  }
  if (dist == QVR::DistributionType::Tweedie) {
    auto& tweedie = dynamic_cast<QVRLogLikeTweedie&>(*ll);
    const double self[] = {y};
    const std::span<const double> ys = tweedieWindow.empty() ? std::span<const double>(self)
                                                              : tweedieWindow;
    tweedie.StartIndexBounds();
    for (const double v : ys) tweedie.GatherIndexBounds(v, w);
    tweedie.ComputeIndexBounds();
  }
  const double kernel = ll->AddKernel(y, mu, f, weight);
  const double nonKernel = ll->AddNonKernel(y, f, weight, n, r);
  if (MCMV::IsMissing(kernel) || MCMV::IsMissing(nonKernel)) return MCMV::gMissingValue;
  return ll->GetKernel() + ll->GetNonKernel();
}

} // namespace family_test
