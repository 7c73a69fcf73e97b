// The component's progress report. One reporter is kept per computation
// (data reading, main fit, profile intervals, likelihood-ratio tests) and
// refilled before each call of the listener.
//
// Keys: integers "records" (records read so far), "iterNum" (iteration, -1
// before the first), "stepHalving" (step-halvings in this iteration),
// "badCases" (records invalid for the link in this iteration), "goodCase"
// (1 when at least one record was valid), "paramIndex" (parameter whose
// profile interval is searched; for the fits of likelihood-ratio tests the
// model of a Type I sequence or the effect of a Type III test, so that the
// rows of one fit can be told apart; -1 otherwise), "upperBoundary" (1 for the
// upper, 0 for the lower bound); doubles "elapsedTime" (seconds since the
// start time), "loglike" (missing when not computed), "scale",
// "distParameter" (negative binomial k); vector "paramEstim" (estimates).
//
// Times are milliseconds of a monotonic clock (NowMilliseconds).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/ProgressReportVect.h"

namespace QVR {

class QVRReporter : public ProgressReportVect {
 public:
  static constexpr std::string_view kRecords = "records";
  static constexpr std::string_view kIterNum = "iterNum";
  static constexpr std::string_view kStepHalving = "stepHalving";
  static constexpr std::string_view kBadCases = "badCases";
  static constexpr std::string_view kGoodCase = "goodCase";
  static constexpr std::string_view kParamIndex = "paramIndex";
  static constexpr std::string_view kUpperBoundary = "upperBoundary";
  static constexpr std::string_view kElapsedTime = "elapsedTime";
  static constexpr std::string_view kLogLike = "loglike";
  static constexpr std::string_view kScale = "scale";
  static constexpr std::string_view kDistParameter = "distParameter";
  static constexpr std::string_view kParamEstim = "paramEstim";

  // A fresh report: records 0, iteration -1, step-halvings -1, log
  // likelihood, scale and k missing, badCases 0, goodCase 1, upperBoundary 1,
  // paramIndex -1, elapsed time 0, no estimates.
  explicit QVRReporter(int64_t startTimeMs = NowMilliseconds());

  static int64_t NowMilliseconds();
  int64_t GetStartTime() const { return fStartTime; }
  void SetStartTime(int64_t startTimeMs) { fStartTime = startTimeMs; }

  // One iteration of an estimation.
  void FillEstimation(int32_t iterNum, int32_t stepHalving, double scale, double k,
                      double loglike, int64_t nowMs, const std::vector<double>& estimates,
                      int32_t badCases, bool goodCase);
  // One iteration of a profile-interval search (no step-halving).
  void FillProfile(int32_t iterNum, int32_t paramIndex, double scale, double k, double loglike,
                   int64_t nowMs, const std::vector<double>& estimates, int32_t badCases,
                   bool goodCase, bool upperBoundary);
  // One iteration of a likelihood-ratio test fit (no step-halving): `index`
  // is the model (Type I) or effect (Type III) the fit belongs to.
  void FillLRTest(int32_t iterNum, int32_t index, double scale, double k, double loglike, int64_t nowMs,
                  const std::vector<double>& estimates, int32_t badCases, bool goodCase);
  // Records read so far.
  void FillRecords(int32_t records, int64_t nowMs);

 private:
  void SetElapsed(int64_t nowMs);
  void FillIteration(int32_t iterNum, int32_t stepHalving, double scale, double k, double loglike,
                     int64_t nowMs, const std::vector<double>& estimates, int32_t badCases,
                     bool goodCase);

  int64_t fStartTime;
};

} // namespace QVR
