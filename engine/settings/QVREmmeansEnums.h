// The enumerations of a marginal-means request and of the tests built on it.
// The numeric codes are fixed; each has a display text (QVREnumText.h).
#pragma once

#include <cstdint>

namespace QVR {

// How the levels of the compared factor are contrasted.
enum class ContrastType : int32_t {
  Pairwise = 0,
  Deviation = 1,
  Difference = 2,
  Helmert = 3,
  Polynomial = 4,
  Repeated = 5,
  Simple = 6
};

// Multiple-comparison adjustment of the p-values and intervals of a contrast.
enum class PAdjustType : int32_t {
  LSD = 0,
  Bonferroni = 1,
  SequentialBonferroni = 2,
  Sidak = 3,
  SequentialSidak = 4
};

// Scale on which means are reported: the response (through the inverse link)
// or the linear predictor.
enum class EmmeansScale : int32_t { Original = 0, Transformed = 1 };

// Reference distribution of a test statistic.
enum class StatTestType : int32_t { WaldF = 0, ChiSquare = 1 };

} // namespace QVR
