// The test of the constant term (the intercept, or the ordinal model's
// thresholds) in the Type I and Type III effect tests, against the
// references of tools/reference/constant_term_tests.R: its L rows, row
// indices, degrees of freedom, statistic and p-value; no constant for a
// model without intercept; the effects' results still at their own indices
// (with the Type III tests of an ordinal model whose main effects are
// contained in an interaction).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "inference_test_util.h"

namespace {

using namespace inference_test;
using QVR::QVRStatus;

void ExpectConstant(const QVREffectTestResult* constant, const nlohmann::json& reference) {
  ASSERT_NE(constant, nullptr);
  const QVRTestStats& stats = constant->fStats;
  EXPECT_EQ(stats.fDF, reference["df"].get<double>());
  EXPECT_TRUE(Near(stats.fWald, reference["chisq"].get<double>(), 1e-6));
  // Relative to p itself, down to the smallest p a double holds.
  const double p = reference["p"].get<double>();
  if (p > 1e-300) {
    EXPECT_TRUE(Near(stats.fSig, p, 1e-4, 1e-300)) << "p-value";
  } else {
    EXPECT_LT(stats.fSig, 1e-300);
  }
  EXPECT_TRUE(stats.fbUsedInOverall);
  EXPECT_EQ(constant->fvRowIndices, reference["row_indices"].get<std::vector<int32_t>>());
  const nlohmann::json& l = reference["L"];
  ASSERT_EQ(constant->fL.GetNRows(), static_cast<int>(l.size()));
  for (size_t r = 0; r < l.size(); ++r) {
    ASSERT_EQ(constant->fL.GetNCols(), static_cast<int>(l[r].size()));
    for (size_t j = 0; j < l[r].size(); ++j) {
      if (l[r][j].is_null()) continue;  // a redundant parameter's coefficient the reference leaves open
      EXPECT_NEAR(constant->fL.GetElem(static_cast<int>(r), static_cast<int>(j)), l[r][j].get<double>(),
                  1e-7 * std::max(1.0, std::fabs(l[r][j].get<double>())))
          << "L[" << r << "][" << j << "]";
    }
  }
}

class ConstantTerm : public ::testing::TestWithParam<std::string> {};

TEST_P(ConstantTerm, MatchesR) {
  const nlohmann::json fixture = ReadFixture(GetParam());
  const CsvData csv = ReadCsv(ReferencePath(fixture["data"]));
  BuiltModel built(FixtureSettings(fixture["model"], csv), csv.fvRecords);
  ASSERT_NE(built.fpAlgorithm, nullptr);
  ASSERT_TRUE(built.fBuildStatus.IsOK()) << built.fBuildStatus.GetCode();
  EXPECT_TRUE(built.fpAlgorithm->GetTestWarnings().empty());
  const QVROutputStats* out = nullptr;
  QVRStatus status;
  ASSERT_TRUE(built.fpAlgorithm->GetOutputStats(status, &out).IsOK());
  const QVRModelTestStats* typeI = out->fpTypeIModelTestStats;
  const QVRModelTestStats* typeIII = out->fpTypeIIIModelTestStats;
  ASSERT_NE(typeI, nullptr);
  ASSERT_NE(typeIII, nullptr);
  const int32_t nEffects = built.fSettings.GetNModelEffects();
  for (const QVRModelTestStats* tests : {typeI, typeIII}) {
    ASSERT_EQ(tests->GetNEffects(), nEffects);
    EXPECT_EQ(tests->GetTerms().size(), static_cast<size_t>(nEffects) + (fixture["constant"].is_null() ? 0 : 1));
  }
  if (fixture["constant"].is_null()) {
    EXPECT_EQ(typeI->GetConstant(), nullptr);
    EXPECT_EQ(typeIII->GetConstant(), nullptr);
  } else {
    {
      SCOPED_TRACE("Type I");
      ExpectConstant(typeI->GetConstant(), fixture["type1_constant"]);
    }
    {
      SCOPED_TRACE("Type III");
      ExpectConstant(typeIII->GetConstant(), fixture["type3_constant"]);
    }
    EXPECT_EQ(typeI->GetTerms().front(), typeI->GetConstant());
  }
  // The effects follow at their own indices.
  for (const auto& [key, tests] : {std::pair{"type1", typeI}, std::pair{"type3", typeIII}}) {
    if (!fixture.contains(key)) continue;
    const nlohmann::json& effects = fixture[key];
    ASSERT_EQ(effects.size(), static_cast<size_t>(nEffects));
    for (int32_t e = 0; e < nEffects; ++e) {
      SCOPED_TRACE(std::string(key) + " " + effects[e]["effect"].get<std::string>());
      EXPECT_EQ(tests->GetTestStats(e).fDF, effects[e]["df"].get<double>());
      EXPECT_TRUE(Near(tests->GetTestStats(e).fWald, effects[e]["chisq"].get<double>(), 1e-6));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ConstantTerm,
                         ::testing::Values("constant_poisson_sim", "constant_poisson_sim_noint",
                                           "constant_binomial_birthwt", "constant_normal_mtcars",
                                           "constant_ordinal_housing"),
                         [](const auto& info) { return info.param; });

} // namespace
