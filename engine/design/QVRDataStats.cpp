/*
 * Implements the record-by-record update of one column's summary, and the finiteness checks the
 * first pass uses to detect overflow in the accumulated statistics.
 */
#include "engine/design/QVRDataStats.h"

#include <cmath>

namespace {
// The double machine epsilon, used as the relative scale of the zero-crossing cutoff in Update.
constexpr double kEpsilon = 2.220446049250313e-16;
}

void DataStat::Update(double x, double w) {
  const double previousW = fWeightedN;
  fWeightedN = previousW + w;
  fUnweightedN += 1.0;
  if (x < fMin) fMin = x;
  if (x > fMax) fMax = x;
  const double d = (x - fMean) * w / fWeightedN;
  const double previousMean = fMean;
  fMean = previousMean + d;
  if (std::fabs(fMean) < 2.0 * std::fabs(previousMean) * kEpsilon) fMean = 0.0;
  // Uses the weight before this record, previousW. Example: an earlier unit-weight value 0 and x =
  // 1 with w = 1 give W' = 2, d = 0.5 and an M2 increase of 2·0.5·1·0.5 = 0.5.
  fM2 += (fWeightedN / w) * d * previousW * d;
  // While the total weight is at most 1, the previous standard deviation is kept.
  if (fWeightedN > 1.0) fStdDev = std::sqrt(fM2 / (fWeightedN - 1.0));
}

bool DataStat::IsFinite() const {
  return std::isfinite(fMin) && std::isfinite(fMax) && std::isfinite(fMean) && std::isfinite(fStdDev) &&
         std::isfinite(fM2);
}

const DataStat* QVRDataStats::FindCovariate(int32_t varIndex) const {
  for (const DataStat& stat : fvCovariates)
    if (stat.fVarIndex == varIndex) return &stat;
  return nullptr;
}

bool QVRDataStats::IsFinite() const {
  // A column that received no value keeps its ±DBL_MAX extremes, which are
  // finite: only arithmetic that overflowed fails the test.
  for (const DataStat& stat : fvCovariates)
    if (!stat.IsFinite()) return false;
  // The weighted dependent sum is checked as well, since it may overflow on its own.
  return fOffset.IsFinite() && fOmega.IsFinite() && fDependent.IsFinite() && fDependent2W.IsFinite() &&
         std::isfinite(fSumWeightDep);
}
