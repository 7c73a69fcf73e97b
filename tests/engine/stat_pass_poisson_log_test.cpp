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

// A fixed scale φ divides the kernel, the gradient and the information: a
// power of two (its exact inverse multiplies) and any other value (divides)
// give the φ = 1 sums over φ.
TEST(StatPassPoissonLog, FixedScaleDividesTheSums) {
  const PassCase c = Case("PoissonLog", DistributionType::Poisson, LinkType::Log, 0.3, true);
  PassData data(MakeSettings(c), MakeRecords(c));
  ASSERT_TRUE(data.status.IsOK());
  const std::vector<double> beta = MakeBeta(c, *data.dm);
  QVRStatFactory factory(*data.dm);
  QVRStatus status;
  factory.Compute(status, beta, 1.0, true, false);
  ASSERT_TRUE(status.IsOK());
  const double ll1 = factory.GetLogLikelihood();
  const std::vector<double> g1 = factory.GetGradient().GetFullGradient();
  const MCSymMatrix h1 = factory.GetHessian().GetFullHessian();
  for (const double phi : {0.25, 4.0, 3.0, 0.7}) {
    factory.Compute(status, beta, phi, true, false);
    ASSERT_TRUE(status.IsOK()) << phi;
    EXPECT_NEAR(factory.GetLogLikelihood(), ll1 / phi, 1e-13 * std::fabs(ll1 / phi)) << phi;
    const std::vector<double> g = factory.GetGradient().GetFullGradient();
    const MCSymMatrix h = factory.GetHessian().GetFullHessian();
    ASSERT_EQ(g.size(), g1.size());
    for (size_t i = 0; i < g.size(); ++i) {
      EXPECT_NEAR(g[i], g1[i] / phi, 1e-13 * (std::fabs(g1[i] / phi) + 1e-12)) << phi << " g" << i;
      for (size_t k = 0; k <= i; ++k) {
        const double expected = h1.GetElem(static_cast<int32_t>(i), static_cast<int32_t>(k)) / phi;
        EXPECT_NEAR(h.GetElem(static_cast<int32_t>(i), static_cast<int32_t>(k)), expected,
                    1e-13 * (std::fabs(expected) + 1e-12))
            << phi << " H" << i << "," << k;
      }
    }
  }
}

} // namespace
