/*
 * Maps a stopping-criterion code to its two display pieces through a fixed table indexed by the
 * code. Callers that pass the enum reach this function through a cast, so both routes read the
 * same entries.
 */
#include "engine/optimizer/QVRStoppingCriterion.h"

#include <array>

namespace QVR {
namespace {

// Entry i belongs to code i; codes 5 and 11 have no text.
constexpr std::array<QVRStoppingCriterionText, 12> kTexts = {{
    {"None of the stopping criteria satisfied", ""},
    {"All convergence criteria are satisfied", ""},
    {"The maximum number of step-halvings was reached,",
     " but the log likelihood value cannot be further improved"},
    {"All convergence criteria are satisfied,",
     " but the final Hessian matrix is not positive definite"},
    {"An unexpected singularity in the Hessian matrix was encountered.",
     " There may be undetected complete or quasi-complete separation in the data"},
    {"", ""},
    {"This model has perfect fit. The log likelihood",
     " is missing because the scale parameter is zero"},
    {"The maximum number of iterations was reached,", " but convergence was not achieved"},
    {"The log likelihood value is approaching zero.",
     " There may be a complete separation in the data"},
    {"A quasi-complete separation may exist in the data.",
     " Some parameter estimates will tend to infinity"},
    {"No iterations performed", ""},
    {"", ""},
}};

} // namespace

QVRStoppingCriterionText StoppingCriterionText(int32_t code) {
  // A negative or too-large code returns two empty pieces rather than reading outside the table.
  if (code < 0 || code >= static_cast<int32_t>(kTexts.size())) return {};
  return kTexts[static_cast<size_t>(code)];
}

} // namespace QVR
