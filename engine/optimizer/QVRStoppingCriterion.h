// Why an estimation stopped: the one reason every iteration of this system
// keeps (the fit of a model, the GEE iterations, the constrained fit of a
// likelihood-ratio hypothesis, the profile-likelihood search). The front end
// shows its display text, which comes in two pieces shown one after the other
// (the second may be empty). The numbers are those of the history table's
// footnote and the developer display.
#pragma once

#include <cstdint>
#include <string_view>

namespace QVR {

enum class QVRStoppingCriterion : int32_t {
  // Not stopped yet (the value before an iteration ends), or stopped by a
  // condition that is none of the below (an error, a collapsed scale).
  NoneSatisfied = 0,
  // The convergence tests of the settings passed: the log-likelihood change,
  // the parameter change and g′Σg (the Hessian criterion) below their
  // tolerances; for the GEE iterations the parameter change alone.
  Converged = 1,
  // MAXSTEPHALVING halvings of the step found no log-likelihood at least the
  // previous one less 1e-12 (|previous| + 1), even after the scoring step
  // from the same point; the previous iterate is kept.
  MaxStepHalving = 2,
  // Not set by the iterations (a converged fit whose information is not
  // positive definite reports SingularHessian's warning instead).
  HessianNotPositiveDefinite = 3,
  // The information could not be inverted at an iterate that was not a
  // maximum (an unexpected singularity), or the constrained fit found no
  // direction.
  SingularHessian = 4,
  // Converged, but the information including the row of log φ or log k is
  // singular (the ancillary parameter has no variance), or the constrained
  // fit's KKT system at the solution is.
  SingularScaleHessian = 5,
  // Not set by the iterations: a zero scale ends the fit through its status.
  PerfectFit = 6,
  // MAXITERATIONS iterations ran without convergence.
  MaxIterations = 7,
  // The separation check found the log-likelihood going to zero: complete
  // separation.
  LogLikelihoodToZero = 8,
  // The separation check found some fitted probabilities going to 0 or 1:
  // quasi-complete separation.
  QuasiCompleteSeparation = 9,
  // The estimates were solved in closed form (the normal model with the
  // identity link): no iteration ran.
  NoIterations = 10,
  // Every convergence test passed but the Hessian criterion was off
  // (HCONVERGE = 0) and g′Σg exceeded its fixed bound: converged, with a
  // warning.
  HessianConvergenceNotMet = 11,
};

// Whether the iterations ended at a point they accept as the estimates
// (converged, converged with the Hessian criterion unmet, or solved in
// closed form).
constexpr bool IsCleanStop(QVRStoppingCriterion stop) {
  return stop == QVRStoppingCriterion::Converged || stop == QVRStoppingCriterion::NoIterations ||
         stop == QVRStoppingCriterion::HessianConvergenceNotMet;
}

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
