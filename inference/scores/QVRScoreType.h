// The statistics a casewise score can hold, one bit each; a score type is
// the bitwise or of the statistics asked for.
//
// The basic statistics (predictions, their standard error and interval, the
// raw and Pearson residuals, the predicted category) need only the fitted
// parameters and, for the standard error and the interval, their covariance;
// every model allows them. The extended ones (leverage, the deviance-based,
// standardized and likelihood residuals, Cook's distance) rest on the hat
// matrix of independent cases and are refused for a repeated-measures model.
#pragma once

#include <cstdint>

namespace QVRScoreType {

inline constexpr int32_t kXBPred = 0x1;            // "Predicted value of linear predictor"
inline constexpr int32_t kXBStdError = 0x2;        // "Estimated standard error for linear predictor"
inline constexpr int32_t kMeanPred = 0x4;          // "Predicted value of the mean"
inline constexpr int32_t kMeanInterval = 0x8;      // "Confidence interval for the mean"
inline constexpr int32_t kLeverage = 0x10;         // "Leverage"
inline constexpr int32_t kResidual = 0x20;         // "Raw residual"
inline constexpr int32_t kPearson = 0x40;          // "Pearson residual"
inline constexpr int32_t kDeviance = 0x80;         // "Deviance residual"
inline constexpr int32_t kStdPearson = 0x100;      // "Standardized (and studentized) Pearson residual"
inline constexpr int32_t kStdDeviance = 0x200;     // "Standardized (and studentized) deviance residual"
inline constexpr int32_t kLikelihood = 0x400;      // "Likelihood residual"
inline constexpr int32_t kCook = 0x800;            // "Cook's distance"
inline constexpr int32_t kPredCategory = 0x1000;   // "Predicted category for multinomial models"

inline constexpr int32_t kAll = 0x1FFF;
// The statistics of independent cases only.
inline constexpr int32_t kExtended = kLeverage | kDeviance | kStdPearson | kStdDeviance | kLikelihood | kCook;
// Those that need the covariance of the estimates: always, and in a model
// of independent cases.
inline constexpr int32_t kNeedCovariance = kXBStdError | kMeanInterval;
inline constexpr int32_t kNeedCovarianceExtended = kLeverage | kStdPearson | kStdDeviance | kLikelihood;

} // namespace QVRScoreType
