// Whole fits against the R reference fixtures (tests/data/reference): the
// estimates and their redundancy, standard errors and covariance, scale or k
// with its standard error, deviance, Pearson chi-square and log-likelihoods.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/optimizer/QVRStoppingCriterion.h"
#include "optimizer_test_util.h"

namespace {

using namespace optimizer_test;

class OptimizerReference : public ::testing::TestWithParam<std::string> {};

TEST_P(OptimizerReference, MatchesR) {
  const nlohmann::json fixture = ReadFixture(GetParam());
  const nlohmann::json& model = fixture["model"];
  const CsvData csv = ReadCsv(ReferencePath(fixture["data"]));
  ASSERT_FALSE(csv.fvRecords.empty());
  FittedModel fit(FixtureSettings(model, csv), csv.fvRecords);
  ASSERT_NO_FATAL_FAILURE(FitAndPostEstimate(fit, model));
  QVROptimizerForQVRM& opt = fit.Opt();

  // Regression parameters, in korvel's order, then (Scale) and
  // (Negative binomial).
  const nlohmann::json& parameters = fixture["parameters"];
  const int32_t p = opt.GetNParams();
  const std::vector<double>& beta = opt.GetOriginalEstimates();
  const MCSymMatrix& cov = opt.GetOriginalCovariance();
  for (int32_t j = 0; j < p; ++j) {
    const nlohmann::json& par = parameters[j];
    SCOPED_TRACE(par["name"].get<std::string>());
    EXPECT_EQ(!opt.GetFinalRedundancy().IsIn(j), par["redundant"].get<bool>());
    EXPECT_TRUE(Near(beta[j], par["estimate"].get<double>(), 1e-6));
    if (par["redundant"].get<bool>()) {
      EXPECT_EQ(cov.GetElem(j, j), 0.0);
    } else {
      EXPECT_TRUE(Near(std::sqrt(cov.GetElem(j, j)), par["std_error"].get<double>(), 1e-5));
    }
  }
  // The whole covariance of the non-redundant parameters, relative to the
  // standard errors.
  std::vector<int32_t> kept;
  for (int32_t j = 0; j < p; ++j)
    if (opt.GetFinalRedundancy().IsIn(j)) kept.push_back(j);
  const nlohmann::json& reference = fixture["covariance"]["matrix"];
  ASSERT_EQ(reference.size(), kept.size());
  for (size_t a = 0; a < kept.size(); ++a) {
    for (size_t b = 0; b <= a; ++b) {
      const double expected = reference[a][b].get<double>();
      const double scale = std::sqrt(reference[a][a].get<double>() * reference[b][b].get<double>());
      EXPECT_NEAR(cov.GetElem(kept[a], kept[b]), expected, 1e-5 * scale) << a << "," << b;
    }
  }

  // Scale and k: the estimate, and for one estimated by maximum likelihood
  // its standard error value·√(−1/h), h = ∂²ℓ/∂(log φ)² = −(information
  // element of the ancillary row).
  for (size_t j = static_cast<size_t>(p); j < parameters.size(); ++j) {
    const nlohmann::json& par = parameters[j];
    const std::string name = par["name"];
    SCOPED_TRACE(name);
    const double value = name == "(Scale)" ? opt.GetScale() : opt.GetK();
    EXPECT_TRUE(Near(value, par["estimate"].get<double>(), 1e-6));
    const bool estimated = name == "(Scale)" ? opt.IsScaleEstimated() : opt.IsKEstimated();
    if (!estimated) continue;
    const double information = opt.GetOriginalHessian().GetElem(p, p);
    ASSERT_GT(information, 0.0);
    EXPECT_TRUE(Near(value * std::sqrt(1.0 / information), par["std_error"].get<double>(), 1e-5));
  }

  const nlohmann::json& fitStats = fixture["fit"];
  EXPECT_TRUE(Near(opt.GetDeviance(), fitStats["deviance"].get<double>(), 1e-6));
  EXPECT_TRUE(Near(opt.GetPearson(), fitStats["pearson_chisq"].get<double>(), 1e-6));
  EXPECT_TRUE(Near(opt.GetLogLikelihood(), fitStats["log_likelihood_kernel"].get<double>(), 1e-8));
  // The ordinal multinomial constant is taken record by record, where the
  // multinomial coefficient is 1: the fixture gives that value as an
  // alternative.
  const double full = model["distribution"] == "ordinal multinomial"
                          ? fixture["alternatives"]["log_likelihood_without_subpopulation_coefficients"].get<double>()
                          : fitStats["log_likelihood"].get<double>();
  EXPECT_TRUE(Near(opt.GetFullLogLikelihood(), full, 1e-8));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, OptimizerReference,
                         ::testing::ValuesIn(reference_fixture::kAllFixtures),
                         [](const auto& info) { return info.param; });

} // namespace
