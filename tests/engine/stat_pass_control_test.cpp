// Control flow of the passes: a refused new pass, a read failure, a stop
// request, and record progress while reading.
#include <gtest/gtest.h>

#include "engine/ProgressListener.h"
#include "engine/optimizer/QVRReporter.h"
#include "engine/passes/QVRStatFactory.h"
#include "host/math/MCStopProcessor.h"
#include "stat_pass_fixture.h"

namespace {

using namespace stat_pass_test;
using QVR::ErrorCode;
using QVR::QVRStatus;

PassCase Poisson() {
  PassCase c;
  c.name = "Poisson";
  c.dist = DistributionType::Poisson;
  c.link = LinkType::Log;
  c.intercept = 0.3;
  return c;
}

// One factory serves four passes; each fault is switched off before the next is set, so every
// expected code has a single cause, and the last pass, after the stop is reset, is expected to end
// OK on the same status object.
TEST(StatPassControl, RefusedPassReadFailureAndStopAreErrors) {
  const PassCase c = Poisson();
  PassData data(MakeSettings(c), MakeRecords(c));
  QVRStatFactory factory(*data.dm);
  const std::vector<double> beta = MakeBeta(c, *data.dm);
  QVRStatus status;

  data.iterator.RefuseNewPass(true);
  factory.Compute(status, beta, 1.0, true, false);
  EXPECT_TRUE(status.IsError() && status.HasCode(ErrorCode::NewPass));
  data.iterator.RefuseNewPass(false);

  // Reading fails at record 5; -1 turns the failure off again, which the final IsOK expectation
  // depends on.
  data.iterator.FailAtRecord(5);
  factory.Compute(status, beta, 1.0, true, false);
  EXPECT_TRUE(status.IsError() && status.HasCode(ErrorCode::CantReadFile));
  data.iterator.FailAtRecord(-1);

  MCStopProcessor stop;
  // The stop processor is attached to the settings held by PassData after the design matrix was
  // built; the next pass is still expected to see the request.
  data.settings.SetStopProcessor(&stop);
  stop.RequestStop();
  factory.Compute(status, beta, 1.0, true, false);
  EXPECT_TRUE(status.IsCancelled());
  stop.Reset();
  factory.Compute(status, beta, 1.0, true, false);
  EXPECT_TRUE(status.IsOK());
}

class CountingListener : public QVR::ProgressListener {
 public:
  void OnProgress(const QVR::ProgressReport& report) override {
    ++fCalls;
    fLast = report.GetIntValue(QVR::QVRReporter::kRecords);
  }
  int fCalls = 0;
  // -1 means no report has arrived yet.
  int64_t fLast = -1;
};

TEST(StatPassControl, ReadingReportsCompleteRecordsAndStops) {
  const PassCase c = Poisson();
  std::vector<MCCommon::Record> records = MakeRecords(c);
  // A frequency of 0 makes record 3 invalid, leaving 47 complete records; reading is expected to
  // warn, not fail.
  records[3][kFreq] = 0.0;  // one invalid record
  QVR::QVRSettings s = MakeSettings(c);
  CountingListener listener;
  s.SetRecordListener(&listener);
  s.SetNSkipReports(10);
  PassData data(s, records);
  EXPECT_TRUE(data.status.IsWarning() && data.status.HasCode(ErrorCode::InvalidRecords));
  EXPECT_EQ(listener.fCalls, 4);  // 47 complete records: reports at 10, 20, 30, 40
  EXPECT_EQ(listener.fLast, 40);

  MCStopProcessor stop;
  // The stop is requested before PassData is built, so the reading in its constructor is expected
  // to end cancelled.
  stop.RequestStop();
  QVR::QVRSettings stopped = MakeSettings(c);
  stopped.SetStopProcessor(&stop);
  PassData cancelled(stopped, records);
  EXPECT_TRUE(cancelled.status.IsCancelled());
}

} // namespace
