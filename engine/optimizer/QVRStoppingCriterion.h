// Why an estimation stopped. The optimizer keeps one of these codes; the front
// end shows its display text, which comes in two pieces shown one after the
// other (the second may be empty).
#pragma once

#include <cstdint>
#include <string_view>

namespace QVR {

enum class QVRStoppingCriterion : int32_t {
  NoneSatisfied = 0,
  Converged = 1,
  MaxStepHalving = 2,          // step-halving could not improve the log likelihood
  HessianNotPositiveDefinite = 3,
  SingularHessian = 4,
  SingularScaleHessian = 5,    // the Hessian including the scale or k row is singular
  PerfectFit = 6,
  MaxIterations = 7,
  LogLikelihoodToZero = 8,     // a sign of complete separation
  QuasiCompleteSeparation = 9,
  NoIterations = 10,
  HessianConvergenceNotMet = 11,  // every criterion but the Hessian one was met
};

struct QVRStoppingCriterionText {
  std::string_view fFirst;
  std::string_view fSecond;
};

// Both pieces are empty for codes 5 and 11 and for any value outside 0..11.
QVRStoppingCriterionText StoppingCriterionText(int32_t code);
inline QVRStoppingCriterionText StoppingCriterionText(QVRStoppingCriterion code) {
  return StoppingCriterionText(static_cast<int32_t>(code));
}

} // namespace QVR
