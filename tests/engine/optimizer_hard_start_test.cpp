// Fits that start where the information is hard to use, against the R
// reference fixtures (tests/data/reference):
// - Fisher scoring throughout, with the scale or k estimated by maximum
//   likelihood and non-canonical links: the expected information of the
//   (β, log φ) problem is positive definite at every point, so the fit climbs
//   from the first iteration and ends at R's maximum;
// - Newton-Raphson from a start far from the maximum, where the observed
//   information is not positive definite: those iterations take a Fisher
//   step, and the fit ends at R's maximum with the observed information's
//   standard errors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "optimizer_test_util.h"

namespace {

using namespace optimizer_test;
using QVR::QVRStatus;

struct HardStart {
  std::string fixture;
  bool fisherOnly;      // Fisher scoring in every iteration
  double interceptShift;  // Newton from the R estimates with this added to the intercept
};

void PrintTo(const HardStart& c, std::ostream* os) { *os << c.fixture; }

class OptimizerHardStart : public ::testing::TestWithParam<HardStart> {};

TEST_P(OptimizerHardStart, EndsAtTheReferenceMaximum) {
  const HardStart& c = GetParam();
  const nlohmann::json fixture = ReadFixture(c.fixture);
  const nlohmann::json& parameters = fixture["parameters"];
  const CsvData csv = ReadCsv(ReferencePath(fixture["data"]));
  QVR::QVRSettings settings = FixtureSettings(fixture["model"], csv);
  settings.SetMaxIter(200);
  if (c.fisherOnly) {
    settings.SetOptimMethod(QVR::OptimizationMethod::Fisher);
  } else {
    settings.SetOptimMethod(QVR::OptimizationMethod::NewtonRaphson);
    // The reference estimates, the intercept moved far away, and the
    // reference scale when it is estimated.
    std::vector<double> start;
    for (const nlohmann::json& par : parameters) {
      const std::string name = par["name"];
      if (name == "(Negative binomial)") continue;
      if (name == "(Scale)" && !(settings.GetScaleType() == QVR::ScaleType::MLE)) continue;
      start.push_back(par["estimate"].get<double>() + (name == "(Intercept)" ? c.interceptShift : 0.0));
    }
    settings.SetInitParams(start);
  }
  FittedModel fit(settings, csv.fvRecords);
  ASSERT_FALSE(fit.fReadStatus.IsError());
  QVROptimizerForQVRM& opt = fit.Opt();
  const QVRStatus status = fit.Fit();
  ASSERT_FALSE(status.IsError()) << status.GetCode();
  ASSERT_TRUE(opt.IsEstimationDone());
  EXPECT_EQ(opt.GetStopping(), QVR::QVRStoppingCriterion::Converged);
  EXPECT_TRUE(opt.GetWarnings().empty()) << opt.GetWarnings().front().GetCode();
  if (!c.fisherOnly) {
    EXPECT_GT(opt.GetNFisherFallbacks(), 0) << "the start was meant to have an indefinite observed information";
  }
  QVRStatus post;
  opt.PostEstimation(post, false, 0.0);
  ASSERT_TRUE(post.IsOK());

  const int32_t p = opt.GetNParams();
  const std::vector<double>& beta = opt.GetOriginalEstimates();
  const MCSymMatrix& cov = opt.GetOriginalCovariance();
  for (int32_t j = 0; j < p; ++j) {
    const nlohmann::json& par = parameters[j];
    SCOPED_TRACE(par["name"].get<std::string>());
    EXPECT_TRUE(Near(beta[j], par["estimate"].get<double>(), 1e-6));
    // Under Fisher scoring the covariance is the expected information's,
    // which R's observed-information reference does not give for these links.
    if (!c.fisherOnly && !par["redundant"].get<bool>()) {
      EXPECT_TRUE(Near(std::sqrt(cov.GetElem(j, j)), par["std_error"].get<double>(), 1e-5));
    }
  }
  for (size_t j = static_cast<size_t>(p); j < parameters.size(); ++j) {
    const std::string name = parameters[j]["name"];
    const double value = name == "(Scale)" ? opt.GetScale() : opt.GetK();
    EXPECT_TRUE(Near(value, parameters[j]["estimate"].get<double>(), 1e-6)) << name;
  }
}

const HardStart kCases[] = {
    {"gamma_log_cats", true, 0.0},    {"invgauss_log_cats", true, 0.0}, {"normal_log_mtcars", true, 0.0},
    {"negbin_mle_quine", true, 0.0},  {"tweedie_log_quine", true, 0.0}, {"gamma_inverse_cats", true, 0.0},
    {"invgauss_log_cats", false, 1.5}, {"gamma_log_cats", false, 2.0},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, OptimizerHardStart, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HardStart>& info) {
                           return info.param.fixture + (info.param.fisherOnly ? "_Fisher" : "_NewtonFarStart");
                         });

} // namespace
