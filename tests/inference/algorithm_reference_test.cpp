// Whole components against the R reference fixtures (tests/data/reference):
// CreateAlgorithm → ReadData → Build → GetOutputStats, then the parameter
// statistics (Wald intervals and tests), goodness of fit and information
// criteria, the omnibus test and the Type III and Type I Wald tests (with
// the Type III test of the intercept where the fixture has one).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/math/MCDistFun.h"
#include "inference/QVRInference.h"
#include "inference_test_util.h"

namespace {

using namespace inference_test;
using QVR::QVRStatus;

// The 97.5% normal quantile (R: qnorm(0.975)).
constexpr double kZ = 1.9599639845400536;

void ExpectPValue(double actual, const nlohmann::json& expected) {
  ASSERT_TRUE(expected.is_number());
  const double p = expected.get<double>();
  // Relative to p itself: small p-values must keep their digits.
  EXPECT_TRUE(Near(actual, p, 1e-4, 1e-300)) << "p-value";
}

// One term's test (an effect, or the constant term) against a fixture row.
void ExpectTermTest(const QVREffectTestResult& term, const nlohmann::json& row) {
  SCOPED_TRACE(row["effect"].get<std::string>());
  const QVRTestStats& stats = term.fStats;
  EXPECT_EQ(stats.fDF, row["df"].get<double>());
  if (row["chisq"].is_null()) {
    EXPECT_TRUE(MCMV::IsMissing(stats.fWald));
    EXPECT_TRUE(MCMV::IsMissing(stats.fSig));
    EXPECT_EQ(term.fL.GetNRows(), 0);
    return;
  }
  EXPECT_TRUE(Near(stats.fWald, row["chisq"].get<double>(), 1e-5));
  ExpectPValue(stats.fSig, row["p"]);
  EXPECT_TRUE(stats.fbUsedInOverall);
  EXPECT_EQ(term.fL.GetNRows(), row["df"].get<int>());
}

// One effect-test table (type3 or type1) against the fixture's rows.
void ExpectEffectTests(const QVRModelTestStats* tests, const nlohmann::json& reference) {
  ASSERT_NE(tests, nullptr);
  ASSERT_EQ(tests->GetNEffects(), static_cast<int32_t>(reference.size()));
  for (size_t e = 0; e < reference.size(); ++e) ExpectTermTest(tests->GetEffect(static_cast<int32_t>(e)), reference[e]);
}

class AlgorithmReference : public ::testing::TestWithParam<std::string> {};

TEST_P(AlgorithmReference, MatchesR) {
  const nlohmann::json fixture = ReadFixture(GetParam());
  const nlohmann::json& model = fixture["model"];
  const bool ordinal = model["distribution"] == "ordinal multinomial";
  const CsvData csv = ReadCsv(ReferencePath(fixture["data"]));
  ASSERT_FALSE(csv.fvRecords.empty());
  BuiltModel built(FixtureSettings(model, csv), csv.fvRecords);
  ASSERT_NE(built.fpAlgorithm, nullptr);
  ASSERT_FALSE(built.fBuildStatus.IsError()) << built.fBuildStatus.GetCode();
  EXPECT_TRUE(built.fBuildStatus.IsOK()) << built.fBuildStatus.GetCode();
  EXPECT_TRUE(built.fpAlgorithm->GetModelWarnings().empty());
  // The only test warnings: LMatrixEmpty for an effect without degrees of
  // freedom (a fully aliased one).
  for (const QVRStatus& warning : built.fpAlgorithm->GetTestWarnings()) {
    EXPECT_TRUE(warning.HasCode(QVR::ErrorCode::LMatrixEmpty)) << warning.GetCode();
    EXPECT_EQ(fixture["type3"][warning.GetIntParam(0)]["df"].get<int>(), 0);
  }
  ASSERT_TRUE(built.fpAlgorithm->IsModelBuilt());
  const QVROutputStats* out = nullptr;
  QVRStatus status;
  ASSERT_TRUE(built.fpAlgorithm->GetOutputStats(status, &out).IsOK());
  ASSERT_NE(out, nullptr);

  // Parameters: estimates, redundancy, standard errors; the Wald interval
  // and test follow from R's standard error.
  const nlohmann::json& parameters = fixture["parameters"];
  ASSERT_EQ(out->fParamStats.size(), parameters.size());
  ASSERT_EQ(out->fParameters.size() + (parameters.size() - out->fParameters.size()), parameters.size());
  for (size_t j = 0; j < parameters.size(); ++j) {
    const nlohmann::json& par = parameters[j];
    const QVRRegrParameterStats& stats = out->fParamStats[j];
    SCOPED_TRACE(par["name"].get<std::string>());
    EXPECT_EQ(stats.fbRedundant, par["redundant"].get<bool>());
    EXPECT_TRUE(Near(stats.fEstimate, par["estimate"].get<double>(), 1e-6));
    if (par["redundant"].get<bool>()) {
      EXPECT_TRUE(MCMV::IsMissing(stats.fStdError));
      EXPECT_TRUE(MCMV::IsMissing(stats.fSig));
      continue;
    }
    const double beta = par["estimate"].get<double>();
    const double se = par["std_error"].get<double>();
    EXPECT_TRUE(Near(stats.fStdError, se, 1e-5, 1e-8));
    if (se == 0.0) {  // a fixed scale or k: both limits are the value
      EXPECT_EQ(stats.fLower, stats.fEstimate);
      EXPECT_EQ(stats.fUpper, stats.fEstimate);
      continue;
    }
    if (j >= out->fParameters.size()) {  // estimated scale or k: interval on the log scale
      const double s = se / beta;
      EXPECT_TRUE(Near(stats.fLower, beta / std::exp(kZ * s), 1e-5));
      EXPECT_TRUE(Near(stats.fUpper, beta * std::exp(kZ * s), 1e-5));
      EXPECT_TRUE(MCMV::IsMissing(stats.fChiSquare));
      continue;
    }
    EXPECT_TRUE(Near(stats.fLower, beta - kZ * se, 1e-5, std::fabs(se)));
    EXPECT_TRUE(Near(stats.fUpper, beta + kZ * se, 1e-5, std::fabs(se)));
    const double chi = (beta / se) * (beta / se);
    EXPECT_TRUE(Near(stats.fChiSquare, chi, 1e-4, 1e-6));
    EXPECT_EQ(stats.fDF, 1.0);
    EXPECT_TRUE(Near(stats.fSig, MCDistFun::UpperCdfChi(chi, 1.0), 1e-3, 1e-300));
  }

  // Goodness of fit and information criteria. The ordinal multinomial takes
  // its log-likelihood constant record by record (multinomial coefficient 1),
  // which the fixture gives as an alternative.
  const nlohmann::json& fit = fixture["fit"];
  EXPECT_TRUE(Near(out->fDeviance, fit["deviance"].get<double>(), 1e-6));
  EXPECT_TRUE(Near(out->fScaleDeviance, fit["scaled_deviance"].get<double>(), 1e-6));
  EXPECT_TRUE(Near(out->fPearsonChiSquare, fit["pearson_chisq"].get<double>(), 1e-6));
  EXPECT_TRUE(Near(out->fScalePearsonChiSquare, fit["scaled_pearson_chisq"].get<double>(), 1e-6));
  EXPECT_EQ(out->fNDegFreedom, fit["df"].get<double>());
  EXPECT_TRUE(Near(out->fDevianceByDegFreedom, fit["deviance_per_df"].get<double>(), 1e-6));
  EXPECT_TRUE(Near(out->fPearsonChiSquareByDegFreedom, fit["pearson_per_df"].get<double>(), 1e-6));
  EXPECT_EQ(out->fPopulationSize, fit["n"].get<double>());
  EXPECT_EQ(out->fNPrime, fit["n_prime"].get<double>());
  EXPECT_EQ(out->fNCriteriaParams, fit["k"].get<int>());
  const nlohmann::json& criteria = ordinal ? fixture["alternatives"] : fit;
  const double logLikelihood = ordinal ? criteria["log_likelihood_without_subpopulation_coefficients"].get<double>()
                                       : fit["log_likelihood"].get<double>();
  EXPECT_TRUE(Near(out->fLogLikehood, logLikelihood, 1e-8));
  EXPECT_TRUE(Near(out->fLogLikehoodScaleFixed, logLikelihood, 1e-8));
  EXPECT_TRUE(Near(out->fAIC, criteria["aic"].get<double>(), 1e-8));
  EXPECT_TRUE(Near(out->fAICC, criteria["aicc"].get<double>(), 1e-8));
  EXPECT_TRUE(Near(out->fBIC, criteria["bic"].get<double>(), 1e-8));
  EXPECT_TRUE(Near(out->fCAIC, criteria["caic"].get<double>(), 1e-8));

  // Omnibus test against the intercept-only (thresholds-only) model.
  const nlohmann::json& omnibus = fixture["omnibus"];
  EXPECT_TRUE(Near(out->fOmnibusDist, omnibus["chisq"].get<double>(), 1e-6));
  EXPECT_EQ(out->fOmnibusDF, omnibus["df"].get<double>());
  ExpectPValue(out->fOmnibusSig, omnibus["p"]);
  EXPECT_FALSE(out->fbOmnibusFailedInitModel);

  // Effect tests: Type III always, Type I where R gives a reference.
  {
    SCOPED_TRACE("Type III");
    ExpectEffectTests(out->fpTypeIIIModelTestStats, fixture["type3"]);
    // The intercept's row: the intercept of the sum-to-zero coded model.
    if (fixture.contains("type3_intercept") && fixture["type3_intercept"].is_object()) {
      const QVREffectTestResult* constant = out->fpTypeIIIModelTestStats->GetConstant();
      ASSERT_NE(constant, nullptr);
      ExpectTermTest(*constant, fixture["type3_intercept"]);
    }
  }
  if (fixture.contains("type1")) {
    SCOPED_TRACE("Type I");
    ExpectEffectTests(out->fpTypeIModelTestStats, fixture["type1"]);
  }
  // The general estimable function has one row per non-redundant parameter.
  const QVRInference* inference = built.Algorithm().GetInference();
  ASSERT_NE(inference, nullptr);
  EXPECT_EQ(inference->GetGEFMatrix().GetNRows(), out->fRedundancy.InRange(0, static_cast<int>(out->fParameters.size())));
  EXPECT_EQ(inference->GetGEFMatrix().GetNCols(), static_cast<int>(out->fParameters.size()));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, AlgorithmReference,
                         ::testing::ValuesIn(reference_fixture::kAllFixtures),
                         [](const auto& info) { return info.param; });

} // namespace
