/*
 * Tests QVRReporter, the progress record an optimizer fills and a ProgressListener reads by string
 * key, and QVRCancelChecker. Each Fill call sets its own keys and an elapsed time counted from the
 * start time given to the constructor, and leaves the other keys as they were. An unknown key, or
 * a key of the other type, gives -1, the missing value or a null pointer. The last test checks
 * that the checker polls its stop processor on every call until it sees a stop and after that
 * answers true without polling again.
 */
#include "engine/optimizer/QVRReporter.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "engine/ProgressListener.h"
#include "engine/QVRCancelChecker.h"
#include "host/math/MCMV.h"
#include "host/math/MCStopProcessor.h"

namespace QVR {
namespace {

constexpr double kMissing = MCMV::gMissingValue;

TEST(QVRReporter, FreshReportDefaultsAndUnknownKeys) {
  // A start time of 1000 ms; the next test uses 2000, and its elapsed times are (time passed -
  // start) / 1000 seconds.
  const QVRReporter r(1000);
  const std::pair<std::string_view, int32_t> ints[] = {
      {"records", 0},   {"iterNum", -1},   {"stepHalving", -1},   {"badCases", 0},
      {"goodCase", 1},  {"paramIndex", -1}, {"upperBoundary", 1},
  };
  for (const auto& [key, value] : ints) EXPECT_EQ(r.GetIntValue(key), value) << key;
  EXPECT_EQ(r.GetDoubleValue("loglike"), kMissing);
  EXPECT_EQ(r.GetDoubleValue("scale"), kMissing);
  EXPECT_EQ(r.GetDoubleValue("distParameter"), kMissing);
  ASSERT_NE(r.GetVectorValue("paramEstim"), nullptr);
  EXPECT_TRUE(r.GetVectorValue("paramEstim")->empty());

  EXPECT_EQ(r.GetIntValue("iteration"), -1);
  // Integer and double keys are looked up apart, so a known double key read as an integer gives
  // -1.
  EXPECT_EQ(r.GetIntValue("loglike"), -1);  // a double key is no integer key
  EXPECT_EQ(r.GetDoubleValue("records"), kMissing);
  EXPECT_EQ(r.GetDoubleValue(""), kMissing);
  EXPECT_EQ(r.GetVectorValue("estimates"), nullptr);
}

TEST(QVRReporter, FillOperationsSetTheirKeys) {
  QVRReporter r(2000);
  const std::vector<double> beta = {0.5, -1.25};

  r.FillEstimation(3, 2, 1.5, 0.75, -42.0, 4500, beta, 4, false);
  EXPECT_EQ(r.GetIntValue("iterNum"), 3);
  EXPECT_EQ(r.GetIntValue("stepHalving"), 2);
  EXPECT_EQ(r.GetDoubleValue("scale"), 1.5);
  EXPECT_EQ(r.GetDoubleValue("distParameter"), 0.75);
  EXPECT_EQ(r.GetDoubleValue("loglike"), -42.0);
  EXPECT_EQ(r.GetDoubleValue("elapsedTime"), 2.5);  // (4500 - 2000) / 1000
  EXPECT_EQ(*r.GetVectorValue("paramEstim"), beta);
  EXPECT_EQ(r.GetIntValue("badCases"), 4);
  EXPECT_EQ(r.GetIntValue("goodCase"), 0);

  // After FillProfile, stepHalving reads 0 even though the earlier FillEstimation set it to 2; the
  // elapsed time is (2250 - 2000) / 1000 = 0.25.
  r.FillProfile(5, 1, 2.0, 1.0, -40.0, 2250, {1.0}, 0, true, false);
  EXPECT_EQ(r.GetIntValue("iterNum"), 5);
  EXPECT_EQ(r.GetIntValue("paramIndex"), 1);
  EXPECT_EQ(r.GetIntValue("stepHalving"), 0);
  EXPECT_EQ(r.GetIntValue("upperBoundary"), 0);
  EXPECT_EQ(r.GetIntValue("goodCase"), 1);
  EXPECT_EQ(r.GetDoubleValue("loglike"), -40.0);
  EXPECT_EQ(r.GetDoubleValue("elapsedTime"), 0.25);
  EXPECT_EQ(*r.GetVectorValue("paramEstim"), std::vector<double>{1.0});

  r.FillEstimation(1, 3, 1.0, 1.0, -1.0, 2000, beta, 0, true);
  // This call follows a FillEstimation and overwrites each key it sets; its elapsed time is (3000
  // - 2000) / 1000 = 1.0.
  r.FillLRTest(7, 2, 3.0, 0.5, -12.5, 3000, beta, 1, true);
  EXPECT_EQ(r.GetIntValue("iterNum"), 7);
  EXPECT_EQ(r.GetIntValue("paramIndex"), 2);
  EXPECT_EQ(r.GetIntValue("stepHalving"), 0);
  EXPECT_EQ(r.GetDoubleValue("loglike"), -12.5);
  EXPECT_EQ(r.GetDoubleValue("scale"), 3.0);
  EXPECT_EQ(r.GetDoubleValue("distParameter"), 0.5);
  EXPECT_EQ(r.GetDoubleValue("elapsedTime"), 1.0);
  EXPECT_EQ(r.GetIntValue("badCases"), 1);

  r.FillRecords(250, 2001);
  EXPECT_EQ(r.GetIntValue("records"), 250);
  // (2001 - 2000) / 1000 = 0.001 seconds.
  EXPECT_EQ(r.GetDoubleValue("elapsedTime"), 0.001);
  EXPECT_EQ(r.GetIntValue("iterNum"), 7);  // other keys keep their values
}

TEST(QVRReporter, ListenerSeesTheReport) {
  struct Recorder : ProgressListener {
    std::vector<int32_t> iterations;
    void OnProgress(const ProgressReport& report) override {
      iterations.push_back(report.GetIntValue("iterNum"));
    }
  } recorder;
  QVRReporter r;
  // The default constructor takes its start time from the clock, so it cannot be later than a
  // clock reading made afterwards.
  EXPECT_LE(r.GetStartTime(), QVRReporter::NowMilliseconds());
  for (int32_t i = 0; i < 3; ++i) {
    r.FillEstimation(i, 0, 1.0, kMissing, -1.0, QVRReporter::NowMilliseconds(), {}, 0, true);
    ProgressListener& listener = recorder;
    // The call goes through a base-class reference, so the override is reached by virtual dispatch
    // and the reporter is seen only as a ProgressReport.
    listener.OnProgress(r);
    EXPECT_GE(r.GetDoubleValue("elapsedTime"), 0.0);
  }
  EXPECT_EQ(recorder.iterations, (std::vector<int32_t>{0, 1, 2}));
}

// A stop processor that counts how often it is asked.
class CountingStopProcessor : public MCStopProcessor {
 public:
  bool IsStopped() override {
    ++fNPolls;
    // Counts each poll, then takes the answer from the base class, so RequestStop and Reset below
    // still work.
    return MCStopProcessor::IsStopped();
  }
  int fNPolls = 0;
};

TEST(QVRCancelChecker, PollsUntilCancelledThenKeepsTheAnswer) {
  // With no stop processor the checker is never cancelled.
  EXPECT_FALSE(QVRCancelChecker().IsCancelled());

  CountingStopProcessor stop;
  QVRCancelChecker checker(&stop);
  EXPECT_FALSE(checker.IsCancelled());
  EXPECT_FALSE(checker.IsCancelled());
  EXPECT_EQ(stop.fNPolls, 2);  // not cancelled: asked every time

  stop.RequestStop();
  EXPECT_TRUE(checker.IsCancelled());
  EXPECT_EQ(stop.fNPolls, 3);
  stop.Reset();
  // Reset clears the request, but the checker has kept its true answer and does not poll again, as
  // the unchanged count shows.
  EXPECT_TRUE(checker.IsCancelled());  // cached: the stop stays seen
  EXPECT_EQ(stop.fNPolls, 3);
}

} // namespace
} // namespace QVR
