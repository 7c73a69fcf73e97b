// The change that a convergence criterion compares with its tolerance:
// |current − previous| (absolute), or |current − previous| / (|previous| +
// 1e-6) (relative). Shared by every iterative estimation of the component.
#pragma once

#include <cmath>

#include "engine/settings/QVREnums.h"

namespace QVR {

inline double ConvergenceChange(double current, double previous, ConvergenceType type) {
  const double change = std::fabs(current - previous);
  return type == ConvergenceType::Relative ? change / (std::fabs(previous) + 1e-6) : change;
}

} // namespace QVR
