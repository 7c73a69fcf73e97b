// Every distribution with every link it accepts, under every scale method
// that applies to it (and k fixed or estimated for the negative binomial),
// fitted to small simulated data sets with hard starting points (wide and
// uncentred covariates, steep links) against the maximum of the
// log-likelihood found and verified in R (tools/reference/sweep.R, fixture
// tests/data/reference/sweep.json).
//
// Agreement required:
//   estimates      |a − b| ≤ 1e-6 · max(|b|, SE(b)): relative, and for an
//                  estimate smaller than its standard error 1e-6 of that
//                  standard error;
//   standard errors, and those of an estimated scale or k: relative 1e-5;
//   scale and k: relative 1e-6; deviance and Pearson chi-square: relative
//   1e-6; log-likelihood at the final scale: relative 1e-8.
// The largest relative differences of each case are recorded as test
// properties (--gtest_output=json shows them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "optimizer_test_util.h"

namespace {

using namespace optimizer_test;

const nlohmann::json& Sweep() {
  static const nlohmann::json fixture = ReadFixture("sweep");
  return fixture;
}

const nlohmann::json& SweepCase(const std::string& name) {
  for (const nlohmann::json& c : Sweep()["cases"])
    if (c["name"] == name) return c;
  static const nlohmann::json none;
  return none;
}

std::vector<std::string> SweepCaseNames() {
  std::vector<std::string> names;
  for (const nlohmann::json& c : Sweep()["cases"]) names.push_back(c["name"]);
  return names;
}

const CsvData& SweepData(const std::string& file) {
  static std::map<std::string, CsvData> cache;
  auto it = cache.find(file);
  if (it == cache.end()) it = cache.emplace(file, ReadCsv(ReferencePath(file))).first;
  return it->second;
}

double Relative(double a, double b) { return b == 0.0 ? std::fabs(a) : std::fabs(a - b) / std::fabs(b); }

std::string Scientific(double value) {
  std::ostringstream out;
  out << std::scientific << std::setprecision(2) << value;
  return out.str();
}

class OptimizerSweep : public ::testing::TestWithParam<std::string> {};

TEST_P(OptimizerSweep, MatchesTheVerifiedMaximum) {
  const nlohmann::json& ref = SweepCase(GetParam());
  ASSERT_TRUE(ref.is_object());
  const nlohmann::json& model = ref["model"];
  const CsvData& csv = SweepData(ref["data"]);
  ASSERT_FALSE(csv.fvRecords.empty());
  FittedModel fit(FixtureSettings(model, csv), csv.fvRecords);
  ASSERT_TRUE(fit.fSettings.IsValid());
  ASSERT_NO_FATAL_FAILURE(FitAndPostEstimate(fit, model));
  QVROptimizerForQVRM& opt = fit.Opt();

  double worstEstimate = 0.0;
  double worstError = 0.0;
  const nlohmann::json& parameters = ref["parameters"];
  const int32_t p = opt.GetNParams();
  ASSERT_EQ(static_cast<size_t>(p), parameters.size());
  const std::vector<double>& beta = opt.GetOriginalEstimates();
  const MCSymMatrix& cov = opt.GetOriginalCovariance();
  for (int32_t j = 0; j < p; ++j) {
    const nlohmann::json& par = parameters[j];
    SCOPED_TRACE(par["name"].get<std::string>());
    const bool redundant = par["redundant"].get<bool>();
    EXPECT_EQ(!opt.GetFinalRedundancy().IsIn(j), redundant);
    const double estimate = par["estimate"].get<double>();
    if (redundant) {
      EXPECT_EQ(beta[j], 0.0);
      EXPECT_EQ(cov.GetElem(j, j), 0.0);
      continue;
    }
    const double se = par["std_error"].get<double>();
    EXPECT_TRUE(Near(beta[j], estimate, 1e-6, se));
    const double korvelSE = std::sqrt(cov.GetElem(j, j));
    EXPECT_TRUE(Near(korvelSE, se, 1e-5, 0.0));
    worstEstimate = std::max(worstEstimate, std::fabs(beta[j] - estimate) / std::max(std::fabs(estimate), se));
    worstError = std::max(worstError, Relative(korvelSE, se));
  }

  // The scale and k; an estimated one with its standard error value·√(1/I),
  // I the information element of its logarithm.
  const auto ancillary = [&](const nlohmann::json& expected, double value, bool estimated) {
    EXPECT_TRUE(Near(value, expected["estimate"].get<double>(), 1e-6, 0.0));
    worstEstimate = std::max(worstEstimate, Relative(value, expected["estimate"].get<double>()));
    if (!estimated) return;
    const double information = opt.GetOriginalHessian().GetElem(p, p);
    ASSERT_GT(information, 0.0);
    const double se = value * std::sqrt(1.0 / information);
    EXPECT_TRUE(Near(se, expected["std_error"].get<double>(), 1e-5, 0.0));
    worstError = std::max(worstError, Relative(se, expected["std_error"].get<double>()));
  };
  {
    SCOPED_TRACE("(Scale)");
    ancillary(ref["scale"], opt.GetScale(), opt.IsScaleEstimated());
  }
  if (ref.contains("negative_binomial_k") && ref["negative_binomial_k"].is_object()) {
    SCOPED_TRACE("(Negative binomial)");
    ancillary(ref["negative_binomial_k"], opt.GetK(), opt.IsKEstimated());
  }

  const nlohmann::json& fitStats = ref["fit"];
  EXPECT_TRUE(Near(opt.GetDeviance(), fitStats["deviance"].get<double>(), 1e-6, 0.0));
  EXPECT_TRUE(Near(opt.GetPearson(), fitStats["pearson_chisq"].get<double>(), 1e-6, 0.0));
  const bool scaleFromFit = model["scale"] == "deviance" || model["scale"] == "pearson";
  const double logLikelihood = scaleFromFit ? opt.GetFullLogLikelihoodScaleFixed() : opt.GetFullLogLikelihood();
  EXPECT_TRUE(Near(logLikelihood, fitStats["log_likelihood"].get<double>(), 1e-8, 0.0));

  RecordProperty("max_rel_estimate", Scientific(worstEstimate));
  RecordProperty("max_rel_std_error", Scientific(worstError));
  RecordProperty("iterations", opt.GetNIterations());
}

INSTANTIATE_TEST_SUITE_P(Cases, OptimizerSweep, ::testing::ValuesIn(SweepCaseNames()),
                         [](const auto& info) { return info.param; });

} // namespace
