// What one fit of a model component leaves behind, made once at the end of
// Build and never changed afterwards: the statistics of the tables
// (estimates, covariance, parameter statistics, goodness of fit, effect
// tests), why the iterations stopped, whether the cases stayed valid for the
// link, the general estimable function, the fitted negative binomial k and
// the marginal means of every request. The tables, the marginal-means
// tables, the casewise scores and the model file read it; nothing writes it.
//
// The statistics and the estimable function may refer to objects the
// component owns (the Hessian, the tests): the result is valid while its
// component lives and until its next Build.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/optimizer/QVRStoppingCriterion.h"
#include "host/math/MCRectMatrix.h"
#include "inference/QVROutputStats.h"
#include "inference/emmeans/QVREmmeansResult.h"

// Whether the records stayed valid for the link up to the last iteration
// reported: all of them, some invalid, or none valid (a fit that found the
// scale zero at its start reports no iteration and is valid).
enum class QVRFitValidity { Valid, SomeCasesInvalid, AllCasesInvalid };

class QVRFitResult {
 public:
  // `stats` is null when the fit built no model (an error, or statistics not
  // asked for); `gef` (may be null) is owned by the component.
  QVRFitResult(std::unique_ptr<const QVROutputStats> stats, QVR::QVRStoppingCriterion stopping,
               QVRFitValidity validity, const MCRectMatrix* gef, double k, std::vector<QVREmmeansResult> emmeans)
      : fpStats(std::move(stats)),
        fStopping(stopping),
        fValidity(validity),
        fpGEF(gef),
        fK(k),
        fvEmmeans(std::move(emmeans)) {}

  // The statistics of the tables; null when no model was built.
  const QVROutputStats* GetStats() const { return fpStats.get(); }
  QVR::QVRStoppingCriterion GetStopping() const { return fStopping; }
  QVRFitValidity GetValidity() const { return fValidity; }
  // The general estimable function (parameters × parameters); null without
  // effect statistics.
  const MCRectMatrix* GetGeneralEstimableFunction() const { return fpGEF; }
  // The negative binomial k of the fit (fixed or estimated).
  double GetK() const { return fK; }
  // The result of marginal-means request `index`, null outside the requests.
  // A request that failed has a result with its error status and no cells.
  const QVREmmeansResult* GetEmmeans(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(fvEmmeans.size())) return nullptr;
    return &fvEmmeans[static_cast<size_t>(index)];
  }

 private:
  std::unique_ptr<const QVROutputStats> fpStats;
  QVR::QVRStoppingCriterion fStopping;
  QVRFitValidity fValidity;
  const MCRectMatrix* fpGEF;
  double fK;
  std::vector<QVREmmeansResult> fvEmmeans;
};
