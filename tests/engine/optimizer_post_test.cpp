// The fitted model's information against numerical derivatives (including
// the row of log φ or log k), the post-estimation scale from the deviance or
// Pearson statistic, and the passes later computations make at the fit.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "optimizer_test_util.h"

namespace {

using namespace optimizer_test;
using QVR::ErrorCode;
using QVR::QVRStatus;

struct Loaded {
  nlohmann::json fixture;
  CsvData csv;
  explicit Loaded(const std::string& name) : fixture(ReadFixture(name)), csv(ReadCsv(ReferencePath(fixture["data"]))) {}
  QVR::QVRSettings Settings() const { return FixtureSettings(fixture["model"], csv); }
};

class OptimizerInformation : public ::testing::TestWithParam<std::string> {};

// At the estimates, the information over (β, log φ or log k) is minus the
// Hessian of the kernel log-likelihood, the ancillary row and corner
// included: central differences of the log-likelihood in the design
// matrix's coordinates.
TEST_P(OptimizerInformation, IsMinusTheSecondDerivative) {
  const Loaded data(GetParam());
  FittedModel fit(data.Settings(), data.csv.fvRecords);
  ASSERT_FALSE(fit.Fit().IsError());
  QVROptimizerForQVRM& opt = fit.Opt();
  ASSERT_TRUE(opt.HasExtraParameter());
  ASSERT_FALSE(opt.IsExpectedHessian());
  const MCSymMatrix hessian = opt.GetHessian();
  const std::vector<double> beta = opt.GetEstimates();
  const int32_t p = opt.GetNParams();
  const double phi = opt.GetScale();
  const double k = opt.GetK();
  QVRLLGradHessian& ll = opt.GetLLGradHessian();
  std::vector<int32_t> free;
  for (int32_t j = 0; j < p; ++j)
    if (opt.GetFinalRedundancy().IsIn(j)) free.push_back(j);
  free.push_back(p);  // log φ or log k
  auto logLike = [&](int32_t a, double da, int32_t b, double db) {
    std::vector<double> x = beta;
    double u = std::log(opt.IsScaleEstimated() ? phi : k);
    for (const auto& [i, d] : {std::pair{a, da}, std::pair{b, db}}) (i == p ? u : x[i]) += d;
    if (opt.IsKEstimated()) ll.SetK(std::exp(u));
    QVRStatus status;
    ll.Compute(status, x, opt.IsScaleEstimated() ? std::exp(u) : phi, true);
    EXPECT_TRUE(status.IsOK());
    return ll.GetLogLikelihood();
  };
  const double h = 1e-4;
  for (const int32_t a : free) {
    for (const int32_t b : free) {
      if (b > a) continue;
      const double second = (logLike(a, h, b, h) - logLike(a, h, b, -h) - logLike(a, -h, b, h) +
                             logLike(a, -h, b, -h)) / (4.0 * h * h);
      const double scale = std::sqrt(std::fabs(hessian.GetElem(a, a) * hessian.GetElem(b, b)));
      EXPECT_NEAR(hessian.GetElem(a, b), -second, 1e-5 * scale) << a << "," << b;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, OptimizerInformation,
                         ::testing::Values("normal_log_mtcars", "gamma_log_cats", "invgauss_log_cats",
                                           "negbin_mle_quine"),
                         [](const auto& info) { return info.param; });

TEST(OptimizerPostEstimation, ScaleFromPearsonOrDeviance) {
  // Poisson on the insurance data: φ = X²/df or D/df with df = 64 − 10; the
  // covariance grows with φ, the information and gradient shrink, and the
  // log-likelihood at φ is the one at 1 divided by φ.
  const Loaded data("poisson_log_insurance");
  const nlohmann::json& stats = data.fixture["fit"];
  for (const QVR::ScaleType type : {QVR::ScaleType::Pearson, QVR::ScaleType::Deviance}) {
    QVR::QVRSettings s = data.Settings();
    s.SetScaleType(type);
    FittedModel fit(s, data.csv.fvRecords);
    ASSERT_FALSE(fit.Fit().IsError());
    QVROptimizerForQVRM& opt = fit.Opt();
    const MCSymMatrix covariance = opt.GetOriginalCovariance();
    const MCSymMatrix hessian = opt.GetHessian();
    QVRStatus status;
    opt.PostEstimation(status, false, 0.0);
    ASSERT_TRUE(status.IsOK());
    const double sum = type == QVR::ScaleType::Pearson ? stats["pearson_chisq"].get<double>()
                                                        : stats["deviance"].get<double>();
    const double phi = sum / 54.0;
    EXPECT_NEAR(opt.GetScale(), phi, 1e-7 * phi);
    EXPECT_NEAR(opt.GetOriginalCovariance().GetElem(3, 1), covariance.GetElem(3, 1) * phi, 1e-12);
    EXPECT_NEAR(opt.GetHessian().GetElem(2, 2), hessian.GetElem(2, 2) / phi, 1e-9);
    EXPECT_NEAR(opt.GetFullLogLikelihood(), stats["log_likelihood"].get<double>(), 1e-7);
    EXPECT_NEAR(opt.GetLogLikelihoodScaleFixed(), stats["log_likelihood_kernel"].get<double>() / phi, 1e-6);
    EXPECT_NEAR(opt.GetFullLogLikelihoodScaleFixed(), stats["log_likelihood"].get<double>() / phi, 1e-6);
    EXPECT_TRUE(opt.GetWarnings().empty());
  }
  // A given scale replaces the estimate.
  QVR::QVRSettings s = data.Settings();
  s.SetScaleType(QVR::ScaleType::Pearson);
  FittedModel given(s, data.csv.fvRecords);
  ASSERT_FALSE(given.Fit().IsError());
  QVRStatus status;
  given.Opt().PostEstimation(status, true, 2.5);
  EXPECT_EQ(given.Opt().GetScale(), 2.5);
}

TEST(OptimizerPostEstimation, NoDegreesOfFreedomLeavesTheScale) {
  // One record per level of a factor: as many parameters as cases.
  std::vector<MCCommon::Record> records = {{3, 0}, {5, 1}, {9, 2}};
  QVR::QVRSettings s;
  s.SetDependent(0);
  s.AddFactor(1, 3);
  QVR::QVRModelEffect a;
  a.AddFactor(1);
  s.AddModelEffect(a);
  s.SetIntercept(true);
  s.SetDistribution(DistributionType::Poisson);
  s.SetLink(LinkType::Log);
  s.SetScaleType(QVR::ScaleType::Pearson);
  SetEstimation(s);
  FittedModel fit(s, records);
  ASSERT_FALSE(fit.Fit().IsError());
  QVRStatus status;
  fit.Opt().PostEstimation(status, false, 0.0);
  EXPECT_TRUE(HasWarning(fit.Opt(), ErrorCode::DegreeFreedomIsZero));
  EXPECT_EQ(fit.Opt().GetScale(), 1.0);
  EXPECT_NEAR(fit.Opt().GetDeviance(), 0.0, 1e-9);
}

TEST(OptimizerPostEstimation, FittedRecordsAndTheLeastSquaresSystem) {
  // The visitor sees every record with μ = exp(η); the reweighted
  // least-squares system at the estimates gives the estimates back (the
  // fixed point of iteratively reweighted least squares).
  const Loaded data("poisson_log_warpbreaks");
  FittedModel fit(data.Settings(), data.csv.fvRecords);
  ASSERT_FALSE(fit.Fit().IsError());
  QVROptimizerForQVRM& opt = fit.Opt();
  int32_t n = 0;
  double sumY = 0.0;
  double sumMu = 0.0;
  QVRStatus status;
  opt.VisitFittedRecords(status, [&](const QVRDesignMatrixRow& row, double eta, double mu) {
    ++n;
    sumY += row.fDependent;
    sumMu += mu;
    EXPECT_NEAR(mu, std::exp(eta), 1e-12 * mu);
  });
  ASSERT_TRUE(status.IsOK());
  EXPECT_EQ(n, static_cast<int32_t>(data.csv.fvRecords.size()));
  EXPECT_NEAR(sumMu, sumY, 1e-8 * sumY);  // the intercept's score equation

  MCSymMatrix sscp;
  opt.ComputeExtendedSSCP(status, sscp);
  ASSERT_TRUE(status.IsOK());
  std::vector<double> coefficients;
  sscp.GetRegCoeffs(data.Settings().GetSingularTol(), coefficients);
  for (int32_t j = 0; j < opt.GetNParams(); ++j) EXPECT_NEAR(coefficients[j], opt.GetEstimates()[j], 1e-8) << j;
}

} // namespace
