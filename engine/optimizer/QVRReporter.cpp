/*
 * Fills the keyed values of the progress report that the listener reads. The constructor sets
 * every key to its idle value, and each Fill call overwrites only its own keys, so a value from an
 * earlier fill stays until it is replaced. The three iteration fills share one helper and differ
 * only in the step-halving count and the index keys. Elapsed time is always the time given to the
 * fill less the stored start, in seconds.
 */
#include "engine/optimizer/QVRReporter.h"

#include <chrono>

#include "host/math/MCMV.h"

namespace QVR {

QVRReporter::QVRReporter(int64_t startTimeMs) : fStartTime(startTimeMs) {
  SetIntValue(kRecords, 0);
  SetIntValue(kIterNum, -1);
  SetIntValue(kStepHalving, -1);
  SetIntValue(kBadCases, 0);
  SetIntValue(kGoodCase, 1);
  SetIntValue(kParamIndex, -1);
  SetIntValue(kUpperBoundary, 1);
  SetDoubleValue(kElapsedTime, 0.0);
  SetDoubleValue(kLogLike, MCMV::gMissingValue);
  SetDoubleValue(kScale, MCMV::gMissingValue);
  SetDoubleValue(kDistParameter, MCMV::gMissingValue);
  SetVectorValue(kParamEstim, {});
}

// A steady clock, so elapsed times do not jump or go negative when the wall clock is set.
int64_t QVRReporter::NowMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void QVRReporter::SetElapsed(int64_t nowMs) {
  // For example, a start of 1000 ms and now at 3500 ms give 2.5 seconds.
  SetDoubleValue(kElapsedTime, static_cast<double>(nowMs - fStartTime) / 1000.0);
}

// What the estimation, profile and LR-test reports share: the iteration, the
// ancillary parameters, the log-likelihood, the time, the estimates and the
// record validity of the pass.
void QVRReporter::FillIteration(int32_t iterNum, int32_t stepHalving, double scale, double k,
                                double loglike, int64_t nowMs,
                                const std::vector<double>& estimates, int32_t badCases,
                                bool goodCase) {
  SetIntValue(kIterNum, iterNum);
  SetIntValue(kStepHalving, stepHalving);
  SetDoubleValue(kScale, scale);
  SetDoubleValue(kDistParameter, k);
  SetDoubleValue(kLogLike, loglike);
  SetElapsed(nowMs);
  SetVectorValue(kParamEstim, estimates);
  SetIntValue(kBadCases, badCases);
  SetIntValue(kGoodCase, goodCase ? 1 : 0);
}

void QVRReporter::FillEstimation(int32_t iterNum, int32_t stepHalving, double scale, double k,
                                 double loglike, int64_t nowMs,
                                 const std::vector<double>& estimates, int32_t badCases,
                                 bool goodCase) {
  FillIteration(iterNum, stepHalving, scale, k, loglike, nowMs, estimates, badCases, goodCase);
}

void QVRReporter::FillProfile(int32_t iterNum, int32_t paramIndex, double scale, double k,
                              double loglike, int64_t nowMs, const std::vector<double>& estimates,
                              int32_t badCases, bool goodCase, bool upperBoundary) {
  // Profile searches have no step-halving, so it is reported as 0.
  FillIteration(iterNum, 0, scale, k, loglike, nowMs, estimates, badCases, goodCase);
  SetIntValue(kParamIndex, paramIndex);
  SetIntValue(kUpperBoundary, upperBoundary ? 1 : 0);
}

void QVRReporter::FillLRTest(int32_t iterNum, int32_t index, double scale, double k, double loglike,
                             int64_t nowMs, const std::vector<double>& estimates, int32_t badCases,
                             bool goodCase) {
  // upperBoundary is not touched here and keeps whatever value it last had.
  FillIteration(iterNum, 0, scale, k, loglike, nowMs, estimates, badCases, goodCase);
  SetIntValue(kParamIndex, index);
}

void QVRReporter::FillRecords(int32_t records, int64_t nowMs) {
  // Only the record count and the time change; the iteration keys keep their values.
  SetIntValue(kRecords, records);
  SetElapsed(nowMs);
}

} // namespace QVR
