// The statistics behind the figures: running mean, normal quantile points
// and quartile line (plotting positions and quantiles as R's ppoints,
// qqnorm, qqline and quantile type 7 give them; the normal quantiles from
// Python's statistics.NormalDist), density cells, largest Cook's distances.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "frontend/plots/KVLPlotCases.h"
#include "frontend/plots/KVLPlotStats.h"
#include "host/math/MCMV.h"

namespace {

using KVLPlotStats::Point;

TEST(PlotStats, RunningMeanCutsEqualCountGroupsAlongX) {
  // 120 points: 4 groups of 30, the points given out of order.
  std::vector<Point> points;
  for (int i = 119; i >= 0; --i) points.push_back({double(i), double(i % 2 == 0 ? 1 : -1) + (i < 60 ? 0.0 : 10.0)});
  const std::vector<Point> mean = KVLPlotStats::RunningMean(points);
  ASSERT_EQ(mean.size(), 4u);
  EXPECT_DOUBLE_EQ(mean[0].fX, 14.5);
  EXPECT_DOUBLE_EQ(mean[0].fY, 0.0);
  EXPECT_DOUBLE_EQ(mean[3].fX, 104.5);
  EXPECT_DOUBLE_EQ(mean[3].fY, 10.0);
  // Unequal groups: 100 points in 3 groups of 33, 33, 34.
  EXPECT_EQ(KVLPlotStats::RunningMean(std::vector<Point>(100, Point{1, 2})).size(), 3u);
  // At most 20 groups; 2 for few points; none below 4.
  EXPECT_EQ(KVLPlotStats::RunningMean(std::vector<Point>(1000, Point{1, 2})).size(), 20u);
  EXPECT_EQ(KVLPlotStats::RunningMean(std::vector<Point>(5, Point{1, 2})).size(), 2u);
  EXPECT_TRUE(KVLPlotStats::RunningMean(std::vector<Point>(3, Point{1, 2})).empty());
}

TEST(PlotStats, NormalQuantilesUseThePlottingPositions) {
  struct Case {
    std::vector<double> fValues;
    std::vector<Point> fExpected;
  };
  const std::vector<Case> cases{
      // n ≤ 10: a = 3/8.
      {{2.0, -1.0, 0.5, 3.0, -0.25},
       {{-1.1797611176118603, -1.0}, {-0.497200570681554, -0.25}, {0.0, 0.5}, {0.497200570681554, 2.0},
        {1.1797611176118603, 3.0}}},
      // n > 10: a = 1/2, ties kept.
      {{-3, -2, 1, -1, -1, 1, -2, -3, -2, 1, -1, -1},
       {{-1.731664396122, -3}, {-1.150349380376, -3}, {-0.8122178015, -2}, {-0.548522282698, -2},
        {-0.318639363964, -2}, {-0.104633455614, -1}, {0.104633455614, -1}, {0.318639363964, -1},
        {0.548522282698, -1}, {0.8122178015, 1}, {1.150349380376, 1}, {1.731664396122, 1}}},
  };
  for (const Case& c : cases) {
    const std::vector<Point> got = KVLPlotStats::NormalQuantiles(c.fValues);
    ASSERT_EQ(got.size(), c.fExpected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].fX, c.fExpected[i].fX, 1e-10) << i;
      EXPECT_EQ(got[i].fY, c.fExpected[i].fY) << i;
    }
  }
  EXPECT_TRUE(KVLPlotStats::NormalQuantiles({}).empty());
}

TEST(PlotStats, LargeGroupsGiveFiveHundredQuantiles) {
  // 0, 1, ..., 10000: the type-7 quantile at p is 10000p.
  std::vector<double> values(10001);
  std::iota(values.begin(), values.end(), 0.0);
  const std::vector<Point> got = KVLPlotStats::NormalQuantiles(values);
  ASSERT_EQ(got.size(), static_cast<std::size_t>(KVLPlotStats::kNQuantiles));
  EXPECT_NEAR(got.front().fY, 10.0, 1e-9);   // p = 0.5/500
  EXPECT_NEAR(got[249].fY, 4990.0, 1e-9);    // p = 249.5/500
  EXPECT_NEAR(got.back().fY, 9990.0, 1e-9);
  EXPECT_NEAR(got.front().fX, -3.090232306167813, 1e-10);  // the normal quantile of 0.001
  // Exactly the limit: every case.
  values.resize(KVLPlotStats::kCaseLimit);
  EXPECT_EQ(KVLPlotStats::NormalQuantiles(values).size(), KVLPlotStats::kCaseLimit);
}

TEST(PlotStats, QuartileLinePassesThroughTheQuartiles) {
  // Sorted -1, -0.25, 0.5, 2, 3: quartiles -0.25 and 2 (type 7) against ±0.6744897501960817.
  const KVLPlotStats::Line line = KVLPlotStats::QuartileLine({2.0, -1.0, 0.5, 3.0, -0.25});
  EXPECT_NEAR(line.fSlope, 2.25 / (2 * 0.6744897501960817), 1e-12);
  EXPECT_NEAR(line.fIntercept, 0.875, 1e-12);
  // Equal quartiles: flat through the median.
  const KVLPlotStats::Line flat = KVLPlotStats::QuartileLine({1, 1, 1, 1, 5});
  EXPECT_EQ(flat.fSlope, 0.0);
  EXPECT_EQ(flat.fIntercept, 1.0);
}

TEST(PlotStats, DensityCountsEveryPointOnce) {
  std::vector<Point> points;
  for (int i = 0; i <= 100; ++i) points.push_back({i / 100.0, (i % 10) / 9.0});
  const std::vector<KVLPlotStats::Cell> cells = KVLPlotStats::Density(points, 4, 2);
  long long total = 0;
  for (const KVLPlotStats::Cell& c : cells) {
    total += c.fCount;
    EXPECT_LT(c.fX0, c.fX1);
    EXPECT_LT(c.fY0, c.fY1);
  }
  EXPECT_EQ(total, 101);
  ASSERT_EQ(cells.size(), 8u);
  // The upper edges belong to the last cells.
  EXPECT_EQ(cells.back().fX1, 1.0);
  EXPECT_EQ(cells.back().fY1, 1.0);
  // One value: a unit cell around it.
  const std::vector<KVLPlotStats::Cell> one = KVLPlotStats::Density({{2, 3}, {2, 3}}, 3, 3);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].fCount, 2);
  EXPECT_LE(one[0].fX0, 2.0);
  EXPECT_GE(one[0].fX1, 2.0);
}

TEST(PlotStats, TopCookKeepsTheLargestInAFixedOrder) {
  KVLPlotStats::TopCook top(3);
  for (const auto& [caseNumber, cook] : std::vector<std::pair<long long, double>>{
           {1, 0.1}, {2, 0.9}, {3, 0.5}, {4, 0.9}, {5, 0.05}, {6, 0.7}}) {
    top.Add({caseNumber, 0.1, 1.0, cook});
  }
  ASSERT_EQ(top.Get().size(), 3u);
  EXPECT_EQ(top.Get()[0].fCaseNumber, 2);  // equal distances: the smaller case number first
  EXPECT_EQ(top.Get()[1].fCaseNumber, 4);
  EXPECT_EQ(top.Get()[2].fCaseNumber, 6);
}

TEST(PlotCases, KeepsCasesUpToTheLimitThenBins) {
  KVLPlotCases cases;
  const long long n = static_cast<long long>(KVLPlotStats::kCaseLimit) + 7;
  for (long long i = 1; i <= n; ++i) cases.Add(i, 0.01 * i, 1.0, 0.001 * (i % 100), 0.5, 1e-6 * i);
  // A missing residual leaves the case out of the residual figures, a
  // missing Cook's distance out of the influence plot.
  cases.Add(n + 1, 1.0, MCMV::gMissingValue, 0.5, 0.5, 0.5);
  cases.Add(n + 2, 1.0, 1.0, 0.5, 0.5, MCMV::gMissingValue);
  EXPECT_EQ(cases.GetResiduals().size(), static_cast<std::size_t>(n + 1));
  EXPECT_EQ(cases.GetNInfluence(), n + 1);
  EXPECT_TRUE(cases.IsInfluenceBinned());
  EXPECT_TRUE(cases.GetInfluence().empty());
  EXPECT_EQ(cases.GetInfluencePoints().size(), static_cast<std::size_t>(n + 1));
  ASSERT_EQ(cases.GetTopCook().size(), KVLPlotCases::kNLabelledBinned);
  EXPECT_EQ(cases.GetTopCook()[0].fCaseNumber, n + 1);
  EXPECT_EQ(cases.GetTopCook()[1].fCaseNumber, n);

  KVLPlotCases few;
  for (long long i = 1; i <= 10; ++i) few.Add(i, 0.0, 0.0, 0.1, 0.2, 0.3);
  EXPECT_FALSE(few.IsInfluenceBinned());
  EXPECT_EQ(few.GetInfluence().size(), 10u);
}

} // namespace
