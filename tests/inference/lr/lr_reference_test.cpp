// Likelihood-ratio effect tests and profile-likelihood limits of whole
// components against the R fixtures lr_*.json (tools/reference/lr_tests.R):
// Type I by nested refits, Type III by constrained fits (refits of the
// reduced or sum-to-zero model in R), F versions under the deviance scale,
// and profile limits found by exact root finding on refits in R.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "inference/QVRInference.h"
#include "inference/lr/QVRTypeILRStats.h"
#include "inference/lr/QVRTypeIIILRStats.h"
#include "tests/inference/inference_test_util.h"

namespace {

using namespace inference_test;
using QVR::QVRStatus;

// The fixture's model with LR tests of both types and profile intervals,
// converged far below the tolerances the comparisons use.
QVR::QVRSettings LRSettings(const nlohmann::json& fixture, const CsvData& csv, bool dataTransform) {
  // Builds on the fixture's "model" settings; only the scale method strings "deviance" and "mle"
  // change the scale type, and any other string leaves the scale as ModelSettings and
  // SetEstimation set it.
  const nlohmann::json& model = fixture["model"];
  QVR::QVRSettings s = reference_fixture::ModelSettings(model, csv);
  SetEstimation(s);
  const std::string scale = model["scale_method"];
  if (scale == "deviance") s.SetScaleType(QVR::ScaleType::Deviance);
  if (scale == "mle") s.SetScaleType(QVR::ScaleType::MLE);
  s.SetAnalysisType(QVR::AnalysisType::Both);
  s.SetChiSquareType(QVR::ChiSquareType::LikelihoodRatio);
  s.SetTestConvTol(1e-10);
  // Profile limits are searched only for fixtures with a "profile" block; the others keep Wald
  // intervals, whose limits this test never reads.
  s.SetCIType(fixture.contains("profile") ? QVR::CIType::Profile : QVR::CIType::Wald);
  // The same fixture is run with and without the data transform, and both runs must reproduce the
  // same R numbers.
  s.SetDataTransform(dataTransform);
  s.SetCILevel(0.95);
  s.SetPLCIMaxIter(100);
  s.SetPLCILLConvTol(1e-10);
  s.SetPLCIHessConvTol(1e-10);
  return s;
}

// Compares one effect's LR test with one fixture row: degrees of freedom exactly, the chi-square
// within the tolerances 1e-6 and 1e-7, and the effect name attached to every failure by the trace.
void ExpectTest(const QVRLRTestResult& test, const nlohmann::json& row) {
  SCOPED_TRACE(row["effect"].get<std::string>());
  EXPECT_EQ(test.fDF, row["df"].get<double>());
  EXPECT_TRUE(test.fStatus.IsOK()) << test.fStatus.GetCode();
  EXPECT_FALSE(test.fbUncertain);
  EXPECT_FALSE(test.fbInvalidCases);
  EXPECT_TRUE(Near(test.fChiSquare, row["chisq"].get<double>(), 1e-6, 1e-7)) << test.fChiSquare;
  // The p-value is checked only when the fixture stores a number there; its second tolerance,
  // 1e-300 instead of 1e-7, keeps very small p-values from passing on an absolute margin.
  if (row["p"].is_number()) {
    EXPECT_TRUE(Near(test.fSig, row["p"].get<double>(), 1e-5, 1e-300)) << test.fSig;
  }
  // Only rows of F versions carry "F", "df2" and "pF"; without them the F statistic must be the
  // missing value.
  if (row.contains("F")) {
    EXPECT_TRUE(Near(test.fF, row["F"].get<double>(), 1e-6, 1e-7));
    EXPECT_EQ(test.fDF2, row["df2"].get<double>());
    EXPECT_TRUE(Near(test.fSigF, row["pF"].get<double>(), 1e-5, 1e-300));
  } else {
    EXPECT_TRUE(MCMV::IsMissing(test.fF));
  }
}

// A profile limit: R's root to 1e-5 relative, or, where R finds none, a
// search that did not end with a limit.
void ExpectLimit(double limit, const QVRStatus& status, const nlohmann::json& expected, const char* which) {
  SCOPED_TRACE(which);
  // A null limit means R found no root: the check passes when the status is not OK or the limit is
  // missing, and fails only when a limit was reported as found.
  if (expected.is_null()) {
    EXPECT_FALSE(status.IsOK() && !MCMV::IsMissing(limit)) << limit;
    return;
  }
  EXPECT_TRUE(status.IsOK()) << status.GetCode();
  EXPECT_TRUE(Near(limit, expected.get<double>(), 1e-5, 1e-7)) << limit << " vs " << expected.get<double>();
}

// One parameter set: the fixture name passed to ReadFixture and whether the data transform is
// switched on.
struct LRCase {
  std::string fFixture;
  bool fbDataTransform;
};

class LRReference : public ::testing::TestWithParam<LRCase> {};

TEST_P(LRReference, MatchesR) {
  const nlohmann::json fixture = ReadFixture(GetParam().fFixture);
  const CsvData csv = ReadCsv(ReferencePath(fixture["data"]));
  // Stops before building when the data file yields no records, so later failures are not blamed
  // on the model.
  ASSERT_FALSE(csv.fvRecords.empty());
  BuiltModel built(LRSettings(fixture, csv, GetParam().fbDataTransform), csv.fvRecords);
  ASSERT_NE(built.fpAlgorithm, nullptr);
  ASSERT_FALSE(built.fBuildStatus.IsError()) << built.fBuildStatus.GetCode();
  QVRAlgorithm& algorithm = built.Algorithm();

  // The "type1" key gates both test types, so a fixture with "type1" must also carry "type3".
  if (fixture.contains("type1")) {
    const QVRTypeILRStats* typeI = algorithm.GetTypeILRStats();
    const QVRTypeIIILRStats* typeIII = algorithm.GetTypeIIILRStats();
    ASSERT_NE(typeI, nullptr);
    ASSERT_NE(typeIII, nullptr);
    EXPECT_TRUE(typeI->GetStatus().IsOK());
    EXPECT_TRUE(typeIII->GetStatus().IsOK());
    // Effect counts must match before the loops below index the fixture rows by position, so the
    // engine's effect order must equal the order of the fixture rows.
    ASSERT_EQ(typeI->GetNEffects(), static_cast<int32_t>(fixture["type1"].size()));
    ASSERT_EQ(typeIII->GetNEffects(), static_cast<int32_t>(fixture["type3"].size()));
    for (int32_t e = 0; e < typeI->GetNEffects(); ++e) ExpectTest(typeI->GetTest(e), fixture["type1"][e]);
    for (int32_t e = 0; e < typeIII->GetNEffects(); ++e) ExpectTest(typeIII->GetTest(e), fixture["type3"][e]);
    // The sequence ends with the full model again.
    const QVRNestedModelFit& last = typeI->GetModel(typeI->GetNModels() - 1);
    EXPECT_TRUE(Near(last.fLogLikelihood, typeIII->GetUnconstrainedLogLikelihood(), 1e-9));
  }

  if (fixture.contains("profile")) {
    const QVROutputStats* out = nullptr;
    QVRStatus status;
    ASSERT_TRUE(algorithm.GetOutputStats(status, &out).IsOK());
    const nlohmann::json& parameters = fixture["profile"]["parameters"];
    // At least as many rows as profiled parameters, since ancillary rows may follow the regression
    // parameters.
    ASSERT_GE(out->fParamStats.size(), parameters.size());
    ASSERT_GE(out->fvPLCIStatuses.size(), parameters.size());
    for (size_t j = 0; j < parameters.size(); ++j) {
      const nlohmann::json& par = parameters[j];
      SCOPED_TRACE(par["name"].get<std::string>());
      const QVRRegrParameterStats& stats = out->fParamStats[j];
      // Aliasing must agree with R; a redundant parameter has no profile search, so both its
      // limits must be missing.
      ASSERT_EQ(stats.fbRedundant, par["redundant"].get<bool>());
      if (stats.fbRedundant) {
        EXPECT_TRUE(MCMV::IsMissing(stats.fLower));
        EXPECT_TRUE(MCMV::IsMissing(stats.fUpper));
        continue;
      }
      ExpectLimit(stats.fLower, out->fvPLCIStatuses[j].first, par["lower"], "lower");
      ExpectLimit(stats.fUpper, out->fvPLCIStatuses[j].second, par["upper"], "upper");
    }
    const nlohmann::json& ancillary = fixture["profile"]["ancillary"];
    if (ancillary.is_object()) {
      const size_t p = parameters.size();
      // The ancillary estimate sits at row p when named "(Scale)" and at p + 1 otherwise, e.g. 5
      // parameters give row 5 or row 6, while its profile status is always read at index p.
      const size_t row = ancillary["name"] == "(Scale)" ? p : p + 1;
      ASSERT_GT(out->fParamStats.size(), row);
      ASSERT_GT(out->fvPLCIStatuses.size(), p);
      SCOPED_TRACE(ancillary["name"].get<std::string>());
      EXPECT_TRUE(Near(out->fParamStats[row].fEstimate, ancillary["estimate"].get<double>(), 1e-6));
      ExpectLimit(out->fParamStats[row].fLower, out->fvPLCIStatuses[p].first, ancillary["lower"], "lower");
      ExpectLimit(out->fParamStats[row].fUpper, out->fvPLCIStatuses[p].second, ancillary["upper"], "upper");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, LRReference,
    ::testing::Values(LRCase{"lr_binomial_birthwt", false}, LRCase{"lr_binomial_birthwt", true},
                      LRCase{"lr_binomial_esoph", true}, LRCase{"lr_poisson_warpbreaks", false},
                      LRCase{"lr_poisson_warpbreaks", true}, LRCase{"lr_normal_mtcars", false},
                      LRCase{"lr_gamma_cats", true}, LRCase{"lr_gamma_cats_mle", false},
                      LRCase{"lr_negbin_quine", false}, LRCase{"lr_ordinal_housing", true},
                      LRCase{"lr_binomial_separation", false}),
    [](const ::testing::TestParamInfo<LRCase>& info) {
      // Drops the leading "lr_" and appends "_transformed" for transformed runs, e.g.
      // "lr_poisson_warpbreaks" becomes "poisson_warpbreaks" and "poisson_warpbreaks_transformed",
      // so the repeated fixtures get distinct names.
      return info.param.fFixture.substr(3) + (info.param.fbDataTransform ? "_transformed" : "");
    });

} // namespace
