// Lagrange multiplier tests of the ancillary parameter: the overdispersion
// test of a Poisson model against the auxiliary regression it stands for,
// and the score tests of the scale and of the negative binomial k against
// closed forms and the R fixtures (at the maximum-likelihood value the score
// vanishes and the efficient information is 1/Var(log θ̂) of the whole
// inverse information).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "engine/optimizer/QVROptimizerForQVRM.h"
#include "host/math/MCDistFun.h"
#include "inference/QVRCTLMTest.h"
#include "inference/QVRLMTestFactory.h"
#include "inference/QVRNormalLMTest.h"
#include "inference_test_util.h"

namespace {

using namespace inference_test;
using QVR::QVRStatus;

QVRDesignMatrixRow Row(double y, double f) {
  QVRDesignMatrixRow row;
  row.fDependent = y;
  row.fFreqWeight = f;
  return row;
}

TEST(QVRCTLMTest, MatchesTheAuxiliaryRegression) {
  // (y, μ, f): the regression of t/μ on μ through the origin, t = (y − μ)² − y.
  const std::vector<std::array<double, 3>> data = {{0, 1.2, 1}, {3, 1.5, 2}, {7, 2.0, 1}, {1, 2.5, 3},
                                                   {6, 3.0, 1}, {0, 0.8, 2}, {9, 4.0, 1}, {2, 1.1, 1}};
  QVRCTLMTest test(12.0);  // Σ f
  double sxy = 0.0;
  double sxx = 0.0;
  for (const auto& [y, mu, f] : data) {
    EXPECT_TRUE(test.AddRecord(Row(y, f), mu, 1.0, mu));
    const double t = ((y - mu) * (y - mu) - y) / mu;
    sxy += f * t * mu;
    sxx += f * mu * mu;
  }
  EXPECT_FALSE(test.AddRecord(Row(1.0, 1.0), 0.0, 1.0, 0.0));  // μ = 0 is skipped
  const double alpha = sxy / sxx;
  double rss = 0.0;
  for (const auto& [y, mu, f] : data) {
    const double e = ((y - mu) * (y - mu) - y) / mu - alpha * mu;
    rss += f * e * e;
  }
  const double se = std::sqrt(rss / (12.0 - 1.0) / sxx);
  EXPECT_NEAR(test.GetAlpha(), alpha, 1e-12);
  EXPECT_NEAR(test.GetStdError(), se, 1e-12);
  const double z = alpha / se;
  EXPECT_NEAR(test.Statistic(), z, 1e-10);
  EXPECT_NEAR(test.PValue(), MCDistFun::UpperCdfStdNorm(z), 1e-12);
  EXPECT_NEAR(test.PValueUpper(), MCDistFun::UpperCdfStdNorm(z), 1e-12);
  EXPECT_NEAR(test.PValueLower(), MCDistFun::CdfStdNorm(z), 1e-12);
  EXPECT_NEAR(test.PValueTwoSided(), 2.0 * MCDistFun::UpperCdfStdNorm(std::fabs(z)), 1e-12);
  EXPECT_EQ(test.DegreesOfFreedom(), 1.0);
}

TEST(QVRCTLMTest, NoOverdispersionAndEdges) {
  // Σ((y − μ)² − y) = 0 at μ = 2 for y = 0, 2, 2: α̂ = 0, two-sided p = 1.
  QVRCTLMTest test(3.0);
  for (const double y : {0.0, 2.0, 2.0}) test.AddRecord(Row(y, 1.0), 2.0, 1.0, 2.0);
  EXPECT_NEAR(test.GetAlpha(), 0.0, 1e-15);
  EXPECT_NEAR(test.PValueTwoSided(), 1.0, 1e-12);
  // Nothing fed, or N = 1: missing.
  const QVRCTLMTest empty(5.0);
  EXPECT_TRUE(MCMV::IsMissing(empty.Statistic()));
  EXPECT_TRUE(MCMV::IsMissing(empty.PValueTwoSided()));
  QVRCTLMTest single(1.0);
  single.AddRecord(Row(3.0, 1.0), 1.0, 1.0, 1.0);
  EXPECT_TRUE(MCMV::IsMissing(single.GetStdError()));
  EXPECT_TRUE(MCMV::IsMissing(single.Statistic()));
}

// A fixture's model with the ancillary parameter fixed at `value`.
struct FixedAncillary {
  BuiltModel fModel;
  FixedAncillary(const std::string& name, bool kTest, double value)
      : fModel(Settings(name, kTest, value), ReadCsv(ReferencePath(ReadFixture(name)["data"])).fvRecords) {}
  static QVR::QVRSettings Settings(const std::string& name, bool kTest, double value) {
    const nlohmann::json fixture = ReadFixture(name);
    QVR::QVRSettings s = FixtureSettings(fixture["model"], ReadCsv(ReferencePath(fixture["data"])));
    if (kTest) {
      s.SetDistParamType(QVR::DistParamType::Fixed);
      s.SetDistParam(value);
    } else {
      s.SetScaleType(QVR::ScaleType::Fixed);
      s.SetScaleValue(value);
    }
    return s;
  }
  // The test fed again over the fitted records, to read its parts.
  std::unique_ptr<IQVRLagrangeMultiplierTest> Refeed() {
    QVROptimizerForQVRM& fit = *fModel.Algorithm().GetFittedOptimizer();
    std::unique_ptr<IQVRLagrangeMultiplierTest> test = CreateLMTest(fit);
    QVRStatFactoryFamily family(fit.GetSettings(), fit.GetDesignMatrix().GetSumWeights());
    family.SetK(fit.GetK());
    QVRStatus status;
    fit.VisitFittedRecords(status, [&](const QVRDesignMatrixRow& row, double, double mu) {
      uint32_t s = 0;
      test->AddRecord(row, mu, family.fpLink->Derivative(mu, &s), family.fpVariance->Variance(mu));
    });
    EXPECT_TRUE(status.IsOK());
    return test;
  }
};

TEST(QVRNormalLMTest, NormalScaleHasClosedForm) {
  // Normal identity: U = (RSS/φ₀ − n)/2 and I = RSS/(2φ₀) (the cross terms
  // vanish at the least-squares fit); RSS is R's deviance.
  const nlohmann::json fixture = ReadFixture("normal_identity_mtcars");
  const double rss = fixture["fit"]["deviance"].get<double>();
  const double n = fixture["fit"]["n"].get<double>();
  const double phi0 = 5.0;
  FixedAncillary model("normal_identity_mtcars", false, phi0);
  ASSERT_TRUE(model.fModel.fpAlgorithm->IsModelBuilt());
  const double u = (rss / phi0 - n) / 2.0;
  const double information = rss / (2.0 * phi0);
  const QVROutputStats* out = nullptr;
  QVRStatus status;
  model.fModel.fpAlgorithm->GetOutputStats(status, &out);
  ASSERT_NE(out, nullptr);
  EXPECT_NEAR(out->fLagrangeMultDist, u * u / information, 1e-8 * u * u / information);
  EXPECT_EQ(out->fLagrangeMultDF, 1.0);
  EXPECT_NEAR(out->fLagrangeMultSig, MCDistFun::UpperCdfChi(u * u / information, 1.0), 1e-10);
  EXPECT_TRUE(MCMV::IsMissing(out->fLagrangeMultResults.fPValueTwoSided));
}

TEST(QVRNormalLMTest, ScoreVanishesAtTheMaximumLikelihoodValue) {
  struct Case {
    const char* fixture;
    const char* parameter;
    bool kTest;
    const char* stdErrorKey;  // in "alternatives" when the whole inverse differs
  };
  const Case cases[] = {{"gamma_log_cats", "(Scale)", false, nullptr},
                        {"invgauss_log_cats", "(Scale)", false, nullptr},
                        {"tweedie_log_quine", "(Scale)", false, nullptr},
                        {"negbin_mle_quine", "(Negative binomial)", true, "k_std_error_from_full_inverse"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const nlohmann::json fixture = ReadFixture(c.fixture);
    double value = 0.0;
    double se = 0.0;
    for (const auto& par : fixture["parameters"]) {
      if (par["name"] == c.parameter) {
        value = par["estimate"].get<double>();
        se = par["std_error"].get<double>();
      }
    }
    if (c.stdErrorKey != nullptr) se = fixture["alternatives"][c.stdErrorKey].get<double>();
    FixedAncillary model(c.fixture, c.kTest, value);
    ASSERT_TRUE(model.fModel.fpAlgorithm->IsModelBuilt());
    std::unique_ptr<IQVRLagrangeMultiplierTest> test = model.Refeed();
    ASSERT_NE(test, nullptr);
    const auto& normal = static_cast<const QVRNormalLMTest&>(*test);
    // Var(log θ̂) = (SE/θ̂)² from the whole inverse is 1/I of the efficient
    // information (for k it differs from −h alone by 1.3e-4, which the
    // tolerance separates: the cross terms with β count).
    const double information = (value / se) * (value / se);
    EXPECT_NEAR(normal.GetInformation(), information, 1e-5 * information);
    EXPECT_NEAR(normal.GetScore(), 0.0, 1e-4 * std::sqrt(information));
    EXPECT_LT(test->Statistic(), 1e-7);
    EXPECT_GT(test->PValue(), 0.999);
  }
}

TEST(QVRLMTest, ComponentChoosesTheTestByDistribution) {
  const nlohmann::json poisson = ReadFixture("poisson_log_insurance");
  const CsvData insurance = ReadCsv(ReferencePath(poisson["data"]));
  QVR::QVRSettings withK0 = FixtureSettings(poisson["model"], insurance);
  withK0.SetNegBinK0(true);
  BuiltModel overdispersion(std::move(withK0), insurance.fvRecords);
  BuiltModel plain(FixtureSettings(poisson["model"], insurance), insurance.fvRecords);
  const nlohmann::json binomial = ReadFixture("binomial_logit_birthwt");
  const CsvData birthwt = ReadCsv(ReferencePath(binomial["data"]));
  BuiltModel logistic(FixtureSettings(binomial["model"], birthwt), birthwt.fvRecords);

  QVRStatus status;
  const QVROutputStats* out = nullptr;
  overdispersion.fpAlgorithm->GetOutputStats(status, &out);
  ASSERT_NE(out, nullptr);
  const QVRLagrangeMultiplierResults& ct = out->fLagrangeMultResults;
  ASSERT_FALSE(MCMV::IsMissing(ct.fStatistic));
  EXPECT_NEAR(ct.fPValueUpper, MCDistFun::UpperCdfStdNorm(ct.fStatistic), 1e-12);
  EXPECT_NEAR(ct.fPValueLower + ct.fPValueUpper, 1.0, 1e-12);
  EXPECT_NEAR(ct.fPValueTwoSided, 2.0 * std::min(ct.fPValueLower, ct.fPValueUpper), 1e-12);
  for (BuiltModel* model : {&plain, &logistic}) {
    model->fpAlgorithm->GetOutputStats(status, &out);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(MCMV::IsMissing(out->fLagrangeMultDist));
    EXPECT_TRUE(MCMV::IsMissing(out->fLagrangeMultSig));
  }
}

} // namespace
