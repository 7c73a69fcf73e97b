// The robust (sandwich) covariance of ordinary models (COVB=ROBUST) against
// the R fixtures of tools/reference/robust_covariance.R: standard errors and
// Wald statistics of the parameters, the reported covariance matrix and the
// Type III Wald tests, for every way of running the pass (data transformation
// on and off, one or two threads with small chunks) and, for the gamma model,
// every scale method (the sandwich is free of φ). An estimated negative
// binomial k enters the sandwich jointly with β. The scale's and k's own rows
// stay the model-based ones.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "host/math/MCDistFun.h"
#include "inference/QVRInference.h"
#include "inference/scores/QVRScoreOutput.h"
#include "inference/scores/QVRScoreType.h"
#include "tests/inference/inference_test_util.h"

namespace {

using namespace inference_test;
using QVR::QVRStatus;
using QVR::ScaleType;

struct RobustCase {
  const char* fName;
  const char* fFixture;
  // The scale method instead of the fixture's (gamma only); MLE keeps it.
  ScaleType fScale = ScaleType::MLE;
  bool fbTransform = true;
  int32_t fNThreads = 1;
  int32_t fChunkRecords = 0;  // 0: the default
};

void PrintTo(const RobustCase& c, std::ostream* os) { *os << c.fName; }

const std::vector<RobustCase> kCases{
    {"poisson", "robust_poisson_log_insurance"},
    {"poisson_untransformed_threads", "robust_poisson_log_insurance", ScaleType::MLE, false, 2, 7},
    {"binomial_events_trials", "robust_binomial_logit_esoph"},
    {"binomial_events_trials_threads", "robust_binomial_logit_esoph", ScaleType::MLE, true, 2, 5},
    {"gamma_scale_mle", "robust_gamma_log_cats"},
    {"gamma_scale_deviance", "robust_gamma_log_cats", ScaleType::Deviance},
    {"gamma_scale_pearson", "robust_gamma_log_cats", ScaleType::Pearson},
    {"gamma_scale_fixed", "robust_gamma_log_cats", ScaleType::Fixed},
    {"gamma_untransformed", "robust_gamma_log_cats", ScaleType::MLE, false},
    {"normal_frequency_weights", "robust_normal_identity_mtcars"},
    {"normal_frequency_weights_threads", "robust_normal_identity_mtcars", ScaleType::MLE, false, 2, 3},
    {"ordinal_frequency_weights", "robust_ordinal_logit_housing"},
    {"ordinal_untransformed_threads", "robust_ordinal_logit_housing", ScaleType::MLE, false, 2, 5},
    {"negbin_k_estimated", "robust_negbin_log_quine"},
    {"negbin_k_estimated_untransformed_threads", "robust_negbin_log_quine", ScaleType::MLE, false, 2, 9},
};

QVR::QVRSettings CaseSettings(const RobustCase& c, const nlohmann::json& model, const CsvData& csv,
                              QVR::CovEstimatorType estimator) {
  QVR::QVRSettings s = FixtureSettings(model, csv);
  s.SetCovEstimator(estimator);
  if (c.fScale != ScaleType::MLE) s.SetScaleType(c.fScale);
  s.SetDataTransform(c.fbTransform);
  s.SetNThreads(c.fNThreads);
  s.SetPassChunkRecords(c.fChunkRecords);
  return s;
}

class RobustCovariance : public ::testing::TestWithParam<RobustCase> {};

TEST_P(RobustCovariance, MatchesR) {
  const RobustCase& c = GetParam();
  const nlohmann::json fixture = ReadFixture(c.fFixture);
  const CsvData csv = ReadCsv(ReferencePath(fixture["data"]));
  ASSERT_FALSE(csv.fvRecords.empty());
  BuiltModel robust(CaseSettings(c, fixture["model"], csv, QVR::CovEstimatorType::Robust), csv.fvRecords);
  ASSERT_NE(robust.fpAlgorithm, nullptr);
  ASSERT_FALSE(robust.fBuildStatus.IsError()) << robust.fBuildStatus.GetCode();
  EXPECT_TRUE(robust.fpAlgorithm->GetModelWarnings().empty());
  const QVROutputStats* out = nullptr;
  QVRStatus status;
  ASSERT_TRUE(robust.fpAlgorithm->GetOutputStats(status, &out).IsOK());
  ASSERT_TRUE(robust.Algorithm().GetInference()->IsRobust());

  // Parameters: estimates, robust standard errors, Wald statistics.
  const nlohmann::json& parameters = fixture["parameters"];
  const size_t p = parameters.size();
  ASSERT_EQ(out->fParameters.size(), p);
  std::vector<int> kept;  // positions of the non-redundant parameters
  for (size_t j = 0; j < p; ++j) {
    const nlohmann::json& par = parameters[j];
    const QVRRegrParameterStats& stats = out->fParamStats[j];
    SCOPED_TRACE(par["name"].get<std::string>());
    EXPECT_TRUE(Near(stats.fEstimate, par["estimate"].get<double>(), 1e-6));
    ASSERT_EQ(stats.fbRedundant, par["redundant"].get<bool>());
    if (stats.fbRedundant) {
      EXPECT_TRUE(MCMV::IsMissing(stats.fStdError));
      continue;
    }
    kept.push_back(static_cast<int>(j));
    const double beta = par["estimate"].get<double>();
    const double se = par["robust_std_error"].get<double>();
    EXPECT_TRUE(Near(stats.fStdError, se, 1e-5, 1e-8));
    const double chi = (beta / se) * (beta / se);
    EXPECT_TRUE(Near(stats.fChiSquare, chi, 1e-4, 1e-6));
    EXPECT_TRUE(Near(stats.fSig, MCDistFun::UpperCdfChi(chi, 1.0), 1e-3, 1e-300));
  }

  // The reported covariance over the non-redundant parameters; the
  // redundant rows are 0.
  const nlohmann::json& matrix = fixture["robust_covariance"]["matrix"];
  ASSERT_EQ(matrix.size(), kept.size());
  ASSERT_EQ(out->fCovariance.GetNRows(), static_cast<int>(p));
  double largest = 0.0;
  for (const auto& row : matrix)
    for (const auto& x : row) largest = std::max(largest, std::fabs(x.get<double>()));
  for (size_t a = 0; a < kept.size(); ++a)
    for (size_t b = 0; b < kept.size(); ++b)
      EXPECT_NEAR(out->fCovariance.GetElem(kept[a], kept[b]), matrix[a][b].get<double>(), 1e-6 * largest)
          << a << ", " << b;
  for (size_t j = 0; j < p; ++j)
    if (parameters[j]["redundant"].get<bool>()) { EXPECT_EQ(out->fCovariance.GetElem(j, j), 0.0); }

  // Type III Wald tests under the robust covariance.
  const nlohmann::json& type3 = fixture["type3"];
  ASSERT_NE(out->fpTypeIIIModelTestStats, nullptr);
  ASSERT_EQ(out->fpTypeIIIModelTestStats->GetNEffects(), static_cast<int32_t>(type3.size()));
  for (size_t e = 0; e < type3.size(); ++e) {
    const QVRTestStats& test = out->fpTypeIIIModelTestStats->GetEffect(static_cast<int32_t>(e)).fStats;
    SCOPED_TRACE(type3[e]["effect"].get<std::string>());
    EXPECT_EQ(test.fDF, type3[e]["df"].get<double>());
    EXPECT_TRUE(Near(test.fWald, type3[e]["chisq"].get<double>(), 1e-5));
  }

  // The same model with the model-based covariance: the same estimates, and
  // the ancillary rows (scale, k) keep their model-based statistics.
  BuiltModel model(CaseSettings(c, fixture["model"], csv, QVR::CovEstimatorType::Model), csv.fvRecords);
  const QVROutputStats* base = nullptr;
  ASSERT_TRUE(model.fpAlgorithm->GetOutputStats(status, &base).IsOK());
  ASSERT_EQ(base->fParamStats.size(), out->fParamStats.size());
  for (size_t j = p; j < out->fParamStats.size(); ++j) {
    EXPECT_EQ(out->fParamStats[j].fEstimate, base->fParamStats[j].fEstimate);
    EXPECT_EQ(out->fParamStats[j].fStdError, base->fParamStats[j].fStdError);
    EXPECT_EQ(out->fParamStats[j].fLower, base->fParamStats[j].fLower);
  }
}

// Casewise scores of the Poisson model: the standard error of the linear
// predictor is √(x′Σx) under R's robust covariance; the leverage stays that
// of the model-based hat matrix.
TEST(RobustCovarianceScores, PredictionErrorsRobustLeverageModelBased) {
  const nlohmann::json fixture = ReadFixture("robust_poisson_log_insurance");
  const CsvData csv = ReadCsv(ReferencePath(fixture["data"]));
  const RobustCase plain{"poisson", "robust_poisson_log_insurance"};
  BuiltModel robust(CaseSettings(plain, fixture["model"], csv, QVR::CovEstimatorType::Robust), csv.fvRecords);
  BuiltModel model(CaseSettings(plain, fixture["model"], csv, QVR::CovEstimatorType::Model), csv.fvRecords);
  ASSERT_TRUE(robust.fpAlgorithm->IsModelBuilt());
  ASSERT_TRUE(model.fpAlgorithm->IsModelBuilt());
  const nlohmann::json& sigma = fixture["robust_covariance"]["matrix"];  // (Intercept), District 0–2, logHolders
  const int32_t district = csv.Column("District");
  const int32_t covariate = csv.Column("logHolders");
  const int32_t type = QVRScoreType::kXBStdError | QVRScoreType::kLeverage;
  for (const MCCommon::Record& record : csv.fvRecords) {
    std::vector<double> x(5, 0.0);
    x[0] = 1.0;
    const int code = static_cast<int>(record[district]);
    if (code < 3) x[static_cast<size_t>(code) + 1] = 1.0;
    x[4] = record[covariate];
    double variance = 0.0;
    for (size_t a = 0; a < 5; ++a)
      for (size_t b = 0; b < 5; ++b) variance += x[a] * sigma[a][b].get<double>() * x[b];
    QVRScoreOutput r;
    QVRScoreOutput m;
    QVRStatus status;
    ASSERT_TRUE(robust.fpAlgorithm->Score(status, record, &r, &type).IsOK());
    ASSERT_TRUE(model.fpAlgorithm->Score(status, record, &m, &type).IsOK());
    EXPECT_TRUE(Near(r.fXBStdError, std::sqrt(variance), 1e-5));
    EXPECT_FALSE(Near(m.fXBStdError, std::sqrt(variance), 1e-3));
    EXPECT_TRUE(Near(r.fLeverage, m.fLeverage, 1e-12));
  }
}

// A perfect fit (φ = 0) has no information to sandwich: the robust estimator
// reports what the model-based one does.
TEST(RobustCovarianceEdge, PerfectFitKeepsTheModelBasedStatistics) {
  const nlohmann::json model = nlohmann::json::parse(R"({"distribution": "normal", "link": "identity",
      "dependent": "y", "intercept": true, "effects": ["x"], "factors": {}, "covariates": ["x"],
      "scale": "maximum likelihood"})");
  CsvData csv;
  csv.fvNames = {"y", "x"};
  for (double x = 1.0; x <= 6.0; x += 1.0) csv.fvRecords.emplace_back(std::vector<double>{2.0 + 3.0 * x, x});
  auto statsOf = [&](QVR::CovEstimatorType estimator) {
    QVR::QVRSettings s = FixtureSettings(model, csv);
    s.SetCovEstimator(estimator);
    BuiltModel built(std::move(s), csv.fvRecords);
    const QVROutputStats* out = nullptr;
    QVRStatus status;
    EXPECT_FALSE(built.fpAlgorithm->GetOutputStats(status, &out).IsError());
    return out != nullptr ? out->fParamStats : std::vector<QVRRegrParameterStats>();
  };
  const std::vector<QVRRegrParameterStats> robust = statsOf(QVR::CovEstimatorType::Robust);
  const std::vector<QVRRegrParameterStats> base = statsOf(QVR::CovEstimatorType::Model);
  ASSERT_EQ(robust.size(), 3u);
  ASSERT_EQ(base.size(), robust.size());
  EXPECT_EQ(robust[2].fEstimate, 0.0);  // the scale
  for (size_t j = 0; j < robust.size(); ++j) {
    EXPECT_NEAR(robust[j].fEstimate, base[j].fEstimate, 1e-12);
    EXPECT_EQ(robust[j].fStdError, base[j].fStdError);
    EXPECT_EQ(robust[j].fChiSquare, base[j].fChiSquare);
    EXPECT_EQ(robust[j].fSig, base[j].fSig);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RobustCovariance, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.fName); });

} // namespace
