// A Newton-Raphson step that finds no increase of the log-likelihood within
// the step-halvings does not end the fit while a Fisher scoring step from
// the same point climbs (tests/data/reference/newton_fallback.json: an
// inverse Gaussian response with a long right tail, log link, Pearson scale,
// against R's glm). The hybrid method (one scoring step, then
// Newton-Raphson) meets such a step in its fourth iteration; with the
// fallback it reaches R's maximum, as pure Newton-Raphson and Fisher scoring
// from the same start do, and reports the observed-information standard
// errors and Wald tests (Fisher scoring: the expected-information ones).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/optimizer/QVROptimizerForQVRM.h"
#include "inference/QVRInference.h"
#include "inference_test_util.h"

namespace {

using namespace inference_test;
using QVR::ErrorCode;
using QVR::QVRStatus;

struct MethodCase {
  const char* fName;
  QVR::OptimizationMethod fMethod;
  bool fbObserved;  // the reported covariance is the observed information's
  bool fbFallback;  // the path meets a Newton-Raphson step that fails
};

class NewtonFallback : public ::testing::TestWithParam<MethodCase> {};

TEST_P(NewtonFallback, ReachesTheMaximum) {
  const MethodCase& c = GetParam();
  const nlohmann::json fixture = ReadFixture("newton_fallback");
  const CsvData csv = ReadCsv(ReferencePath(fixture["data"]));
  QVR::QVRSettings settings = FixtureSettings(fixture["model"], csv);
  settings.SetOptimMethod(c.fMethod);
  BuiltModel built(std::move(settings), csv.fvRecords);
  ASSERT_NE(built.fpAlgorithm, nullptr);
  EXPECT_TRUE(built.fBuildStatus.IsOK()) << built.fBuildStatus.GetCode();
  const QVR::QVRWarningList& warnings = built.fpAlgorithm->GetModelWarnings();
  EXPECT_TRUE(std::none_of(warnings.begin(), warnings.end(),
                           [](const QVRStatus& w) { return w.HasCode(ErrorCode::StepHalvingProblem); }));
  const QVROptimizerForQVRM* opt = built.Algorithm().GetFittedOptimizer();
  ASSERT_NE(opt, nullptr);
  EXPECT_EQ(opt->GetStopping(), QVR::QVRStoppingCriterion::Converged);
  // The failing Newton step was met and replaced by a scoring step.
  if (c.fbFallback) {
    EXPECT_GE(opt->GetNScoringFallbacks(), 1);
  } else {
    EXPECT_EQ(opt->GetNScoringFallbacks(), 0);
  }

  const QVROutputStats* out = built.Outputs();
  ASSERT_NE(out, nullptr);
  const nlohmann::json& p = fixture["parameters"];
  ASSERT_EQ(out->fParamStats.size(), 3u);
  const std::vector<double> se =
      c.fbObserved ? p["std_errors"].get<std::vector<double>>()
                   : fixture["expected_information_std_errors"].get<std::vector<double>>();
  for (size_t j = 0; j < 2; ++j) {
    const QVRRegrParameterStats& s = out->fParamStats[j];
    SCOPED_TRACE(p["names"][j].get<std::string>());
    EXPECT_TRUE(Near(s.fEstimate, p["estimates"][j].get<double>(), 1e-8));
    EXPECT_TRUE(Near(s.fStdError, se[j], 1e-6));
    if (c.fbObserved) {
      EXPECT_TRUE(Near(s.fChiSquare, p["chisq"][j].get<double>(), 1e-6));
      EXPECT_TRUE(Near(s.fSig, p["p"][j].get<double>(), 1e-5));
    }
  }
  EXPECT_TRUE(Near(out->fParamStats[2].fEstimate, fixture["scale"].get<double>(), 1e-8));
  EXPECT_TRUE(Near(out->fPearsonChiSquare, fixture["pearson_chisq"].get<double>(), 1e-8));
  EXPECT_TRUE(Near(out->fDeviance, fixture["deviance"].get<double>(), 1e-8));
}

INSTANTIATE_TEST_SUITE_P(Methods, NewtonFallback,
                         ::testing::Values(MethodCase{"Hybrid", QVR::OptimizationMethod::Hybrid, true, true},
                                           MethodCase{"NewtonRaphson", QVR::OptimizationMethod::NewtonRaphson, true,
                                                      false},
                                           MethodCase{"Fisher", QVR::OptimizationMethod::Fisher, false, false}),
                         [](const auto& info) { return std::string(info.param.fName); });

} // namespace
