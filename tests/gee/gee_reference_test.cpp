// Whole GEE fits against the reference fixtures of tools/reference/
// gee_reference.R (an independent implementation of the estimators, itself
// checked against geepack): estimates, robust and model-based standard errors
// and covariances, the working correlation, the scale, QIC and QICC, the
// Wald and generalized score tests and the subject counts, to 1e-6 relative.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "component/GEEAlgorithm.h"
#include "gee/inference/GEEInference.h"
#include "inference/QVROutputStats.h"
#include "tests/gee/gee_test_util.h"

namespace {

using gee_test::BuiltGEE;
using gee_test::Near;

// Relative tolerance for most comparisons; p-values use 1e-5.
constexpr double kTol = 1e-6;

// Each name becomes its own test instance through the instantiation at the end.
const std::vector<std::string> kFixtures{
    "gee_binomial_exchangeable_respiratory", "gee_binomial_fixed_respiratory",   "gee_normal_ar1_dietox",
    "gee_normal_ar1_dietox_model",           "gee_poisson_unstructured_seizure", "gee_poisson_mdependent_seizure",
    "gee_poisson_independence_seizure",      "gee_binomial_ar1_ohio_unsorted",   "gee_binomial_ar1_muscatine",
    "gee_ordinal_independent_koch",          "gee_ordinal_exchangeable_koch"};

class GEEReference : public ::testing::TestWithParam<std::string> {};

// expected holds only the rows and columns listed in index, in that order: with index {0, 2},
// expected[1][1] is compared with actual(2, 2).
void ExpectMatrix(const MCSymMatrix& actual, const std::vector<int>& index, const nlohmann::json& expected,
                  const char* what) {
  for (size_t i = 0; i < index.size(); ++i) {
    for (size_t j = 0; j < index.size(); ++j) {
      EXPECT_TRUE(Near(actual.GetElem(index[i], index[j]), expected[i][j].get<double>(), kTol, 1e-8))
          << what << " (" << i << ", " << j << ")";
    }
  }
}

// The effect count must match the fixture exactly, and df is compared exactly; fWald is read for
// the score fixtures too, so it holds whichever statistic was asked for.
void ExpectTests(const QVRModelTestStats* stats, const nlohmann::json& expected, const char* what) {
  ASSERT_NE(stats, nullptr) << what;
  ASSERT_EQ(stats->GetNEffects(), static_cast<int32_t>(expected.size())) << what;
  for (int32_t e = 0; e < stats->GetNEffects(); ++e) {
    const QVRTestStats& t = stats->GetTestStats(e);
    EXPECT_TRUE(Near(t.fWald, expected[e]["chisq"].get<double>(), kTol)) << what << " effect " << e;
    EXPECT_EQ(t.fDF, expected[e]["df"].get<double>()) << what << " effect " << e;
    EXPECT_TRUE(Near(t.fSig, expected[e]["p"].get<double>(), 1e-5, 1e-10)) << what << " effect " << e;
  }
}

TEST_P(GEEReference, AgreesWithTheIndependentImplementation) {
  // The fixture also names the CSV file that the settings and records are built from.
  const nlohmann::json fixture = gee_test::ReadFixture(GetParam());
  const gee_test::CsvData csv = gee_test::ReadCsv(gee_test::ReferencePath(fixture["data"]));
  BuiltGEE built(gee_test::GEESettings(fixture, csv), csv.fvRecords);
  ASSERT_NE(built.fpAlgorithm, nullptr);
  ASSERT_FALSE(built.fBuildStatus.IsError()) << built.fBuildStatus.GetText();
  GEEAlgorithm& gee = built.Algorithm();
  const QVROutputStats* out = nullptr;
  QVR::QVRStatus status;
  ASSERT_TRUE(gee.GetOutputStats(status, &out).IsOK());

  // Parameters, in the fixture's order (the scale last).
  const nlohmann::json& params = fixture["parameters"];
  const GEEInference& inference = *gee.GetInference();
  std::vector<int> nonRedundant;
  // j+1 < size skips the fixture's last entry, the scale; fParamStats is indexed in the fixture's
  // order.
  for (size_t j = 0; j + 1 < params.size(); ++j) {
    const QVRRegrParameterStats& s = out->fParamStats[j];
    EXPECT_TRUE(Near(s.fEstimate, params[j]["estimate"].get<double>(), kTol)) << "estimate " << j;
    EXPECT_EQ(s.fbRedundant, params[j]["redundant"].get<bool>()) << j;
    // Redundant parameters are checked only for estimate and flag and stay out of nonRedundant, so
    // the covariance matrices are compared over the others.
    if (params[j]["redundant"].get<bool>()) continue;
    nonRedundant.push_back(static_cast<int>(j));
    EXPECT_TRUE(Near(std::sqrt(inference.GetRobustCovariance().GetElem(j, j)),
                     params[j]["robust_std_error"].get<double>(), kTol))
        << "robust SE " << j;
    EXPECT_TRUE(Near(std::sqrt(inference.GetModelCovariance().GetElem(j, j)),
                     params[j]["model_std_error"].get<double>(), kTol))
        << "model SE " << j;
    // The reported standard error must follow the covariance type the fixture chose, robust or
    // model-based.
    const bool robust = fixture["model"]["covariance"] == "robust";
    EXPECT_TRUE(Near(s.fStdError, params[j][robust ? "robust_std_error" : "model_std_error"].get<double>(), kTol));
  }
  ExpectMatrix(inference.GetRobustCovariance(), nonRedundant, fixture["covariance_robust"], "robust covariance");
  ExpectMatrix(inference.GetModelCovariance(), nonRedundant, fixture["covariance_model"], "model covariance");

  // Subjects and the working correlation.
  const GEEResults& results = *gee.GetGEEResults();
  EXPECT_EQ(results.fNSubjects, fixture["subjects"]["n"].get<int32_t>());
  EXPECT_EQ(results.fMinClusterSize, fixture["subjects"]["min_size"].get<int32_t>());
  EXPECT_EQ(results.fMaxClusterSize, fixture["subjects"]["max_size"].get<int32_t>());
  EXPECT_EQ(results.fNPositions, fixture["subjects"]["t"].get<int32_t>());
  const nlohmann::json& r = fixture["working_correlation"];
  // The working correlation's size comes from the fixture, so a size mismatch stops this test
  // before the element loop.
  ASSERT_EQ(results.fWorkingCorrelation.GetNRows(), static_cast<int>(r.size()));
  for (size_t j = 0; j < r.size(); ++j) {
    for (size_t k = 0; k < r.size(); ++k) {
      EXPECT_TRUE(Near(results.fWorkingCorrelation.GetElem(j, k), r[j][k].get<double>(), kTol, 1e-6))
          << "R(" << j << ", " << k << ")";
    }
  }

  // Only fixtures with a scale carry QIC values; for these, no ridge may have been added to the
  // fit.
  if (fixture.contains("scale")) {
    // The scale's estimate sits in the parameter stats at the fixture's last index.
    EXPECT_TRUE(Near(out->fParamStats[params.size() - 1].fEstimate, fixture["scale"].get<double>(), kTol));
    EXPECT_FALSE(results.fbRidgeAdded);
    EXPECT_TRUE(Near(results.fQBetaI, fixture["qbetai"].get<double>(), kTol));
    EXPECT_TRUE(Near(results.fQIC, fixture["qic"].get<double>(), kTol));
    EXPECT_TRUE(Near(results.fQICC, fixture["qicc"].get<double>(), kTol));
  }
  if (fixture.contains("type3")) ExpectTests(inference.GetTypeIIIModelTestStats(), fixture["type3"], "Type III Wald");
  if (fixture.contains("type1")) ExpectTests(inference.GetTypeIModelTestStats(), fixture["type1"], "Type I Wald");
}

// The fixtures with generalized score statistics.
const std::vector<std::string> kScoreFixtures{"gee_binomial_exchangeable_respiratory", "gee_normal_ar1_dietox",
                                              "gee_poisson_independence_seizure"};

class GEEScoreReference : public ::testing::TestWithParam<std::string> {};

TEST_P(GEEScoreReference, ScoreTestsAgreeWithTheIndependentImplementation) {
  const nlohmann::json fixture = gee_test::ReadFixture(GetParam());
  ASSERT_TRUE(fixture.contains("type3_score"));
  const gee_test::CsvData csv = gee_test::ReadCsv(gee_test::ReferencePath(fixture["data"]));
  QVR::QVRSettings settings = gee_test::GEESettings(fixture, csv);
  // With the likelihood-ratio chi-square type set, the output's test stats are compared with the
  // fixture's generalized score values.
  settings.SetChiSquareType(QVR::ChiSquareType::LikelihoodRatio);
  BuiltGEE built(std::move(settings), csv.fvRecords);
  ASSERT_NE(built.fpAlgorithm, nullptr);
  ASSERT_FALSE(built.fBuildStatus.IsError()) << built.fBuildStatus.GetText();
  const QVROutputStats* out = nullptr;
  QVR::QVRStatus status;
  ASSERT_TRUE(built.Algorithm().GetOutputStats(status, &out).IsOK());
  if (fixture.contains("type3_score"))
    ExpectTests(out->fpTypeIIIModelTestStats, fixture["type3_score"], "Type III score");
  if (fixture.contains("type1_score")) ExpectTests(out->fpTypeIModelTestStats, fixture["type1_score"], "Type I score");
}

// Each fixture name gives one instance of each parameterized test.
INSTANTIATE_TEST_SUITE_P(Fixtures, GEEReference, ::testing::ValuesIn(kFixtures));
INSTANTIATE_TEST_SUITE_P(Fixtures, GEEScoreReference, ::testing::ValuesIn(kScoreFixtures));

} // namespace
