// The Poisson model under the log link has a pass of its own (log μ taken as
// η, the weights in closed form): it counts the same records as valid as the
// general formulas do, at the edges of the double range too — means that
// underflow to 0 (η < −708), means whose 1/μ² overflows (η below about
// −354.5, where g″ cannot be formed), an η beyond 709. (Its values are
// checked against numerical derivatives with the other families.)
#include <gtest/gtest.h>

#include <cmath>

#include "engine/passes/QVRStatFactory.h"
#include "stat_pass_fixture.h"

namespace {

using namespace stat_pass_test;
using QVR::QVRStatus;

TEST(StatPassPoissonLog, EdgeRecordsCountAsInTheGeneralFormulas) {
  const PassCase c = Case("PoissonLog", DistributionType::Poisson, LinkType::Log, 0.3, true);
  std::vector<MCCommon::Record> records = MakeRecords(c);
  // Offsets far from 0 put η next to them (the other terms stay within ±1).
  const double offsets[] = {-800.0, -400.0, -360.0, -350.0, 720.0};
  for (size_t i = 0; i < records.size(); ++i) {
    if (i % 8 < 5) records[i][kOffset] = offsets[i % 8];
  }
  int expectedFullBad = 0;
  int expectedLLBad = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    const double offset = records[i][kOffset];
    const bool yPositive = records[i][kY] > 0.0;
    // η > 709: no mean. μ = 0 (η < −708): no kernel when y > 0, no variance.
    // 1/μ² beyond the double range (η < −354.5): no g″ for the information.
    if (offset == 720.0 || (offset == -800.0 && yPositive)) ++expectedLLBad;
    if (offset == 720.0 || offset == -800.0 || offset == -400.0 || offset == -360.0) ++expectedFullBad;
  }
  ASSERT_GT(expectedLLBad, 0);
  ASSERT_GT(expectedFullBad, expectedLLBad);

  PassData data(MakeSettings(c), records);
  ASSERT_TRUE(data.status.IsOK());
  const std::vector<double> beta = MakeBeta(c, *data.dm);
  QVRStatFactory factory(*data.dm);
  QVRStatus status;

  factory.Compute(status, beta, 1.0, true, true);
  ASSERT_FALSE(status.IsError()) << status.GetCode();
  EXPECT_EQ(factory.GetNBadRecords(), expectedLLBad);

  factory.Compute(status, beta, 1.0, true, false);
  ASSERT_FALSE(status.IsError()) << status.GetCode();
  EXPECT_EQ(factory.GetNBadRecords(), expectedFullBad);
  EXPECT_EQ(factory.GetNValidRecords(), static_cast<int32_t>(records.size()) - expectedFullBad);
}

} // namespace
