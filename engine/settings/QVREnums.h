// The enumerations of the component's settings. The numeric codes are fixed:
// they travel through the settings record, the command's conversion and the
// displays, and each has a display text (QVREnumText.h).
#pragma once

#include <cstdint>

namespace QVR {

enum class ModelType : int32_t { QVRM = 0, GEE = 1 };

enum class DependentType : int32_t {
  Unknown = 0,
  Single = 1,           // one response variable
  EventsTrials = 2,     // pair of variables: events and trials
  EventsConstTrials = 3 // events variable and a constant number of trials
};

enum class OffsetType : int32_t { None = 0, Variable = 1, Value = 2 };

enum class DistributionType : int32_t {
  Normal = 0,
  Binomial = 1,
  Gamma = 2,
  InverseGaussian = 3,
  NegativeBinomial = 4,
  Poisson = 5,
  OrdinalMultinomial = 6,
  Tweedie = 7
};

enum class DistParamType : int32_t { MLE = 0, Fixed = 1 };

// What else the system knows of each link (keyword, names, distributions,
// class) is its descriptor's, QVRLinkDescriptor.h.
enum class LinkType : int32_t {
  CLogLog = 0,
  Identity = 1,
  Log = 2,
  LogComplement = 3,
  Logit = 4,
  NegativeBinomial = 5,
  NegLogLog = 6,
  OddsPower = 7,
  Power = 8,
  Probit = 9,
  CumCauchit = 10,
  CumCLogLog = 11,
  CumLogit = 12,
  CumNegLogLog = 13,
  CumProbit = 14
};

enum class OptimizationMethod : int32_t { Fisher = 0, NewtonRaphson = 1, Hybrid = 2 };

enum class ScaleType : int32_t { MLE = 0, Deviance = 1, Pearson = 2, Fixed = 3 };

enum class AnalysisType : int32_t { TypeI = 0, TypeIII = 1, Both = 2, None = 3 };

enum class ChiSquareType : int32_t { Wald = 0, LikelihoodRatio = 1, None = 2 };

enum class CovEstimatorType : int32_t { Model = 0, Robust = 1 };

enum class ConvergenceType : int32_t { Absolute = 0, Relative = 1 };

enum class WorkCorrType : int32_t {
  Independent = 0,
  AR1 = 1,
  Exchangeable = 2,
  Fixed = 3,
  MDependent = 4,
  Unstructured = 5
};

enum class CIType : int32_t { Wald = 0, Profile = 1 };

enum class LogLikeType : int32_t { Full = 0, Kernel = 1 };

} // namespace QVR
