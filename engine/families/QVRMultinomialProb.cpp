/*
 * Computes the cumulative and category probabilities of one ordinal record from the thresholds and
 * the location, writing into vectors that Reset sizes. Reset must run first, since Compute reads
 * the link through the stored pointer and indexes all three vectors by the stored count.
 */
#include "engine/families/QVRMultinomialProb.h"

#include "engine/links/QVRLinkFunc.h"
#include "host/math/MCMV.h"

void QVRMultinomialProb::Reset(const IQVRLinkFunc* link, int32_t nCategories) {
  fpLink = link;
  // A count below 1 becomes 1, so index c - 1 stays valid; with c = 1 the first loop is skipped
  // and the single category gets probability 1.
  fNCategories = nCategories < 1 ? 1 : nCategories;
  fvGamma.assign(static_cast<size_t>(fNCategories), 0.0);
  fvPi.assign(static_cast<size_t>(fNCategories), 0.0);
  fvComputed.assign(static_cast<size_t>(fNCategories), 0);
}

double QVRMultinomialProb::Compute(const double* thresholds, double s) {
  const int32_t c = fNCategories;
  double previous = 0.0;
  for (int32_t j = 0; j + 1 < c; ++j) {
    uint32_t status = 0;
    double gamma = fpLink->InverseLink(thresholds[j] - s, &status);
    const bool computed = status == 0 && !MCMV::IsMissing(gamma);
    // Carrying the previous value forward gives a zero probability: if γ_0 = 0.3 and γ_1 fails,
    // γ_1 = 0.3 and π_1 = 0.
    if (!computed) gamma = previous;
    fvComputed[j] = computed ? 1 : 0;
    fvGamma[j] = gamma;
    previous = gamma;
  }
  fvGamma[c - 1] = 1.0;
  fvComputed[c - 1] = 1;
  double smallest = 1.0;
  double below = 0.0;
  for (int32_t j = 0; j < c; ++j) {
    const double pi = fvGamma[j] - below;
    fvPi[j] = pi < 0.0 ? 0.0 : pi;
    below = fvGamma[j];
    if (fvPi[j] < smallest) smallest = fvPi[j];
  }
  return smallest;
}
