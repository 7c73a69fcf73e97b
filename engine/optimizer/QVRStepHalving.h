// The line search of the Newton iterations: the fit of a model
// (QVROptimizerForQVRM) and the constrained fit of a likelihood-ratio
// hypothesis (QVRSeqQuad) try the full step first, then halve it while the
// log-likelihood at the trial point is worse than at the point the step
// starts from, at most MAXSTEPHALVING times. What a trial evaluates, and
// what ends the search early (an error, a cancelled pass, a zero scale), is
// the caller's; the schedule of steps and the comparison are here, once.
#pragma once

#include <cmath>
#include <cstdint>

namespace QVR {

// A step is accepted when the log-likelihood does not decrease. At the
// maximum a Newton step changes it by far less than the rounding of a sum
// over all records, so a decrease within this fraction of |ℓ| counts as no
// decrease: otherwise a converged fit could end in step-halving failure.
inline constexpr double kLogLikelihoodRounding = 1e-12;

// ℓ at the trial point is no worse than ℓ at the start of the step:
// current ≥ previous − 1e-12 (|previous| + 1).
inline bool IsNoWorse(double previous, double current) {
  return previous - kLogLikelihoodRounding * (std::fabs(previous) + 1.0) <= current;
}

// What one trial step tells the search.
enum class QVRTrialOutcome {
  Accept,  // the trial point is the new iterate
  Worse,   // halve the step and try again
  End,     // stop searching (the trial says why: an error, a zero scale)
};

// How the search ended.
enum class QVRLineSearchEnd {
  Accepted,   // a trial was accepted
  Exhausted,  // every step up to the last halving was worse
  Ended,      // a trial ended the search
};

// Calls trial(step) for step = 1, 1/2, 1/4, … while it answers Worse, at
// most maxHalvings halvings. `halvings` is set to 0 first and counts the
// halvings as they are made, so that a trial can tell a shortened step
// (halvings > 0) from the full one.
template <class Trial>
QVRLineSearchEnd HalveSteps(int32_t maxHalvings, int32_t& halvings, Trial&& trial) {
  double step = 1.0;
  halvings = 0;
  while (true) {
    const QVRTrialOutcome outcome = trial(step);
    if (outcome == QVRTrialOutcome::Accept) return QVRLineSearchEnd::Accepted;
    if (outcome == QVRTrialOutcome::End) return QVRLineSearchEnd::Ended;
    if (halvings >= maxHalvings) return QVRLineSearchEnd::Exhausted;
    step *= 0.5;
    ++halvings;
  }
}

} // namespace QVR
