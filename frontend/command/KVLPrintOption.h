// The tables and displays that PRINT can switch on, one flag each in the
// specification record.
#pragma once

#include <array>

enum class KVLPrintOption : int {
  CorB = 0,      // correlation matrix of the estimates
  CovB,          // covariance matrix of the estimates
  CPS,           // case processing summary
  Fit,           // goodness of fit
  GEF,           // general estimable function
  History,       // iteration history
  Lagrange,      // Lagrange multiplier test of the scale or k
  LMatrix,       // estimable functions of the effect tests
  ModelInfo,     // model information
  Solution,      // parameter estimates
  Summary,       // omnibus test and tests of model effects
  Descriptives,  // descriptive statistics of the variables
  WorkingCorr,   // working correlation matrix (GEE)
  None           // nothing but what other subcommands ask for
};

namespace KVLPrintOptions {
inline constexpr int kNOptions = 14;
using Flags = std::array<bool, kNOptions>;
} // namespace KVLPrintOptions
