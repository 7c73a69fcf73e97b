// A perfect fit is said, not tested; a missing statistic has a missing
// significance.
//
// A fit whose scale is zero relative to the response's own variation (a
// constant response, an exact line, in any unit) reports the scale-is-zero
// warnings and no test: no Wald chi-square or significance for a parameter,
// no effect tests, no omnibus test. A fit with a small but real residual
// around a large mean is no perfect fit: it is tested, with the values of
// the least-squares formulas. A Wald statistic that cannot be formed (a zero
// standard error) leaves its significance missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "inference/QVRInference.h"
#include "inference/QVRRegrParameterStats.h"
#include "inference_test_util.h"

namespace {

using namespace inference_test;
using QVR::ErrorCode;
using QVR::QVRStatus;

nlohmann::json Model(const std::string& distribution, const std::string& link, const std::string& scale) {
  nlohmann::json model = nlohmann::json::parse(R"({"dependent": "y", "intercept": true, "effects": ["x"],
      "factors": {}, "covariates": ["x"]})");
  model["distribution"] = distribution;
  model["link"] = link;
  model["scale"] = scale;
  return model;
}

CsvData Data(const std::vector<double>& y) {
  CsvData csv;
  csv.fvNames = {"y", "x"};
  for (size_t i = 0; i < y.size(); ++i)
    csv.fvRecords.emplace_back(std::vector<double>{y[i], static_cast<double>(i + 1)});
  return csv;
}

std::vector<double> Constant(double value) { return std::vector<double>(8, value); }

std::vector<double> Line(double a, double b, double unit) {
  std::vector<double> y;
  for (int i = 1; i <= 8; ++i) y.push_back((a + b * i) * unit);
  return y;
}

bool HasWarning(const QVR::QVRWarningList& list, ErrorCode code) {
  return std::any_of(list.begin(), list.end(), [code](const QVRStatus& w) { return w.HasCode(code); });
}

struct PerfectCase {
  const char* fName;
  const char* fDistribution;
  const char* fLink;
  const char* fScale;
  std::vector<double> fY;
  ErrorCode fWarning;  // the warning that says so
};

const std::vector<PerfectCase> kPerfect = {
    {"ConstantNormal", "normal", "identity", "maximum likelihood", Constant(5.0), ErrorCode::PerfectFit},
    {"ConstantNormalE8", "normal", "identity", "maximum likelihood", Constant(5e8), ErrorCode::PerfectFit},
    {"ConstantNormalEm8", "normal", "identity", "maximum likelihood", Constant(5e-8), ErrorCode::PerfectFit},
    {"ExactLineNormal", "normal", "identity", "maximum likelihood", Line(1.0, 2.0, 1.0), ErrorCode::PerfectFit},
    {"ExactLineNormalE12", "normal", "identity", "maximum likelihood", Line(1.0, 2.0, 1e12),
     ErrorCode::PerfectFit},
    {"ConstantNormalDevianceScale", "normal", "identity", "deviance", Constant(5.0),
     ErrorCode::DevianceChiSquareIsZero},
    {"ConstantNormalLog", "normal", "log", "maximum likelihood", Constant(5.0), ErrorCode::PerfectFit},
    {"ConstantGammaLog", "gamma", "log", "maximum likelihood", Constant(5.0), ErrorCode::PerfectFit},
};

class PerfectFit : public ::testing::TestWithParam<PerfectCase> {};

TEST_P(PerfectFit, IsSaidAndNotTested) {
  const PerfectCase& c = GetParam();
  const CsvData csv = Data(c.fY);
  BuiltModel built(FixtureSettings(Model(c.fDistribution, c.fLink, c.fScale), csv), csv.fvRecords);
  ASSERT_NE(built.fpAlgorithm, nullptr);
  ASSERT_FALSE(built.fBuildStatus.IsError()) << built.fBuildStatus.GetCode();
  EXPECT_TRUE(built.fBuildStatus.IsWarning());
  ASSERT_NE(built.Algorithm().GetOptimizer(), nullptr);
  EXPECT_TRUE(built.Algorithm().GetOptimizer()->IsPerfectFit());
  EXPECT_TRUE(HasWarning(built.fpAlgorithm->GetModelWarnings(), c.fWarning));
  const QVROutputStats* out = built.Outputs();
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->fParamStats.size(), 3u);
  // The line is recovered: intercept and slope.
  const double slope = (c.fY[7] - c.fY[0]) / 7.0;
  const double intercept = c.fY[0] - slope;
  const bool log = std::string(c.fLink) == "log";
  // Relative to the response's size (the slope of a constant response is 0).
  EXPECT_TRUE(Near(out->fParamStats[0].fEstimate, log ? std::log(intercept) : intercept, 1e-9, c.fY[0]));
  EXPECT_TRUE(Near(out->fParamStats[1].fEstimate, slope, 1e-9, c.fY[0]));
  for (size_t j = 0; j < 2; ++j) {
    EXPECT_TRUE(MCMV::IsMissing(out->fParamStats[j].fChiSquare)) << j;
    EXPECT_TRUE(MCMV::IsMissing(out->fParamStats[j].fSig)) << j;
  }
  EXPECT_EQ(out->fpTypeIIIModelTestStats, nullptr);
  EXPECT_EQ(out->fpTypeIModelTestStats, nullptr);
  EXPECT_TRUE(MCMV::IsMissing(out->fOmnibusDist));
  EXPECT_TRUE(MCMV::IsMissing(out->fOmnibusSig));
}

INSTANTIATE_TEST_SUITE_P(Cases, PerfectFit, ::testing::ValuesIn(kPerfect),
                         [](const auto& info) { return std::string(info.param.fName); });

// A residual of ±0.1 on responses near 1e8 is 1e7 times the rounding of the
// responses: a real fit. Its slope, standard error (with the maximum
// likelihood scale RSS/n) and Wald test are those of the least-squares
// formulas, the same in the original units and scaled down by 1e8.
TEST(PerfectFit, SmallResidualOnALargeMeanIsTested) {
  const std::vector<double> noise{0.1, -0.1, -0.1, 0.1, 0.1, 0.1, -0.1, -0.1};
  for (const double unit : {1.0, 1e-8}) {
    std::vector<double> y;
    for (int i = 0; i < 8; ++i) y.push_back((1e8 + 3.0 * (i + 1) + noise[static_cast<size_t>(i)]) * unit);
    const CsvData csv = Data(y);
    BuiltModel built(FixtureSettings(Model("normal", "identity", "maximum likelihood"), csv), csv.fvRecords);
    ASSERT_NE(built.fpAlgorithm, nullptr);
    EXPECT_TRUE(built.fBuildStatus.IsOK()) << built.fBuildStatus.GetCode();
    EXPECT_FALSE(built.Algorithm().GetOptimizer()->IsPerfectFit());
    const QVROutputStats* out = built.Outputs();
    ASSERT_NE(out, nullptr);
    // Least squares, with the response measured from its first value so that
    // the sums keep their digits.
    double sx = 0.0;
    double sy = 0.0;
    for (int i = 0; i < 8; ++i) {
      sx += i + 1;
      sy += y[static_cast<size_t>(i)] - y[0];
    }
    const double mx = sx / 8.0;
    const double my = sy / 8.0;
    double sxx = 0.0;
    double sxy = 0.0;
    for (int i = 0; i < 8; ++i) {
      sxx += (i + 1 - mx) * (i + 1 - mx);
      sxy += (i + 1 - mx) * (y[static_cast<size_t>(i)] - y[0] - my);
    }
    const double b = sxy / sxx;
    double rss = 0.0;
    for (int i = 0; i < 8; ++i) {
      const double r = y[static_cast<size_t>(i)] - y[0] - my - b * (i + 1 - mx);
      rss += r * r;
    }
    const double se = std::sqrt(rss / 8.0 / sxx);
    const QVRRegrParameterStats& x = out->fParamStats[1];
    EXPECT_TRUE(Near(x.fEstimate, b, 1e-7)) << unit;
    EXPECT_TRUE(Near(x.fStdError, se, 1e-6)) << unit;
    EXPECT_TRUE(Near(x.fChiSquare, (b / se) * (b / se), 1e-6)) << unit;
    EXPECT_FALSE(MCMV::IsMissing(x.fSig));
    ASSERT_NE(out->fpTypeIIIModelTestStats, nullptr);
    EXPECT_TRUE(Near(out->fpTypeIIIModelTestStats->GetEffect(0).fStats.fWald, (b / se) * (b / se), 1e-6)) << unit;
  }
}

// A statistic that cannot be formed has no significance, whatever the
// estimate: a zero, negative or missing variance.
TEST(MissingStatistic, HasAMissingSignificance) {
  for (const double variance : {0.0, -1e-3, MCMV::gMissingValue}) {
    for (const double estimate : {0.0, -1.3e-16, 2.5}) {
      const QVRRegrParameterStats s = WaldParameterStats(estimate, variance, 1.96);
      EXPECT_EQ(s.fEstimate, estimate);
      EXPECT_TRUE(MCMV::IsMissing(s.fChiSquare)) << variance << " " << estimate;
      EXPECT_TRUE(MCMV::IsMissing(s.fSig)) << variance << " " << estimate;
    }
  }
  // With a variance, the statistic and its p-value: (2.5/0.5)² = 25.
  const QVRRegrParameterStats s = WaldParameterStats(2.5, 0.25, 1.96);
  EXPECT_DOUBLE_EQ(s.fChiSquare, 25.0);
  EXPECT_NEAR(s.fSig, std::erfc(5.0 / std::sqrt(2.0)), 1e-15);
}

} // namespace
