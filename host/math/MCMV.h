// The system-missing value. Every statistic that cannot be computed takes it;
// it travels through records, results and output (where it shows as empty or
// null). It is the most negative finite double, a value no computation
// produces by accident, so it compares equal to itself and survives copies.
#pragma once

#include <cfloat>

namespace MCMV {

inline constexpr double gMissingValue = -DBL_MAX;

inline constexpr bool IsMissing(double value) { return value == gMissingValue; }

} // namespace MCMV
