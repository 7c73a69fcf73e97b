// The hypotheses of the Type III tests of a GEE model are those of the same
// model fitted as a generalized linear model (checked against R there): they
// depend on which cells the design has, not on the weights, so the GEE
// information over every parameter gives the GLM's L matrices, the constant
// term's and the main effects' of a model with an interaction included.
#include <string>

#include <gtest/gtest.h>

#include "inference/QVROutputStats.h"
#include "tests/gee/gee_test_util.h"

namespace {

void ExpectSameL(const QVREffectTestResult& gee, const QVREffectTestResult& glm, const std::string& what) {
  ASSERT_EQ(gee.fL.GetNRows(), glm.fL.GetNRows()) << what;
  ASSERT_EQ(gee.fL.GetNCols(), glm.fL.GetNCols()) << what;
  for (int i = 0; i < glm.fL.GetNRows(); ++i) {
    for (int j = 0; j < glm.fL.GetNCols(); ++j)
      EXPECT_NEAR(gee.fL.GetElem(i, j), glm.fL.GetElem(i, j), 1e-9) << what << " (" << i << ", " << j << ")";
  }
}

TEST(GEEEffectTests, TypeIIIHypothesesAreThoseOfTheOrdinaryModel) {
  nlohmann::json fixture = gee_test::ReadFixture("gee_binomial_exchangeable_respiratory");
  fixture["model"]["effects"] = {"treat", "sex", "treat*sex", "age"};
  const gee_test::CsvData csv = gee_test::ReadCsv(gee_test::ReferencePath(fixture["data"]));
  gee_test::BuiltGEE gee(gee_test::GEESettings(fixture, csv), csv.fvRecords);
  ASSERT_FALSE(gee.fBuildStatus.IsError()) << gee.fBuildStatus.GetText();

  QVR::QVRSettings ordinary = gee_test::GEESettings(fixture, csv);
  ordinary.SetModelType(QVR::ModelType::QVRM);
  gee_test::BuiltGEE glm(std::move(ordinary), csv.fvRecords);
  ASSERT_FALSE(glm.fBuildStatus.IsError()) << glm.fBuildStatus.GetText();

  const QVROutputStats* geeStats = nullptr;
  const QVROutputStats* glmStats = nullptr;
  QVR::QVRStatus status;
  ASSERT_TRUE(gee.fpAlgorithm->GetOutputStats(status, &geeStats).IsOK());
  ASSERT_TRUE(glm.fpAlgorithm->GetOutputStats(status, &glmStats).IsOK());
  const QVRModelTestStats* a = geeStats->fpTypeIIIModelTestStats;
  const QVRModelTestStats* b = glmStats->fpTypeIIIModelTestStats;
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(a->GetConstant(), nullptr);
  ASSERT_NE(b->GetConstant(), nullptr);
  ExpectSameL(*a->GetConstant(), *b->GetConstant(), "constant");
  ASSERT_EQ(a->GetNEffects(), 4);
  ASSERT_EQ(b->GetNEffects(), 4);
  for (int32_t e = 0; e < 4; ++e) ExpectSameL(a->GetEffect(e), b->GetEffect(e), "effect " + std::to_string(e));
}

} // namespace
