// The optimizer's checks: complete and quasi-complete separation, the
// perfect fit, an aliased covariate, and the initial values.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "optimizer_test_util.h"

namespace {

using namespace optimizer_test;
using QVR::ErrorCode;
using QVR::QVRStatus;

// Response and one covariate (columns y, x), intercept and x in the model.
QVR::QVRSettings CovariateSettings(DistributionType dist, LinkType link) {
  // Column 0 is the response and column 1 the one covariate, fitted with an intercept. The scale
  // is estimated by maximum likelihood for the normal and gamma, and fixed for the rest. Parameter
  // convergence is absolute, at 1e-6.
  QVR::QVRSettings s;
  s.SetDependent(0);
  s.AddCovariate(1);
  QVR::QVRModelEffect x;
  x.AddCovariate(1);
  s.AddModelEffect(x);
  s.SetIntercept(true);
  s.SetDistribution(dist);
  s.SetLink(link);
  s.SetScaleType(dist == DistributionType::Normal || dist == DistributionType::Gamma ? QVR::ScaleType::MLE
                                                                                       : QVR::ScaleType::Fixed);
  SetEstimation(s);
  s.SetParamConvTol(1e-6);
  s.SetParamConvType(QVR::ConvergenceType::Absolute);
  return s;
}

// There are 12 records with x = 0.5i for i = ±1..±6, and y is 1 exactly when x > 0.
TEST(OptimizerChecks, CompleteSeparation) {
  // y = 1 exactly when x > 0: the slope grows without bound and every
  // observed outcome is fitted with probability near 1 at the check.
  std::vector<MCCommon::Record> records;
  for (int i = -6; i <= 6; ++i)
    if (i != 0) records.push_back(MCCommon::Record{i > 0 ? 1.0 : 0.0, 0.5 * i});
  FittedModel fit(CovariateSettings(DistributionType::Binomial, LinkType::Logit), records);
  ASSERT_FALSE(fit.Fit().IsError());
  EXPECT_EQ(fit.Opt().GetStopping(), QVR::QVRStoppingCriterion::LogLikelihoodToZero);
  EXPECT_EQ(fit.Opt().GetSeparationCode(), 8);
  EXPECT_EQ(fit.Opt().GetNIterations(), 20);  // the first check
  EXPECT_TRUE(HasWarning(fit.Opt(), ErrorCode::CompleteSeparation));
}

// The two added records at x = 0, one with each outcome, bring the count to 14.
TEST(OptimizerChecks, QuasiCompleteSeparation) {
  // As above, plus two records at x = 0 with both outcomes: those stay at
  // probability 1/2 while the slope's information vanishes.
  std::vector<MCCommon::Record> records;
  for (int i = -6; i <= 6; ++i)
    if (i != 0) records.push_back(MCCommon::Record{i > 0 ? 1.0 : 0.0, 0.5 * i});
  records.push_back(MCCommon::Record{0.0, 0.0});
  records.push_back(MCCommon::Record{1.0, 0.0});
  FittedModel fit(CovariateSettings(DistributionType::Binomial, LinkType::Logit), records);
  ASSERT_FALSE(fit.Fit().IsError());
  EXPECT_EQ(fit.Opt().GetStopping(), QVR::QVRStoppingCriterion::QuasiCompleteSeparation);
  EXPECT_TRUE(HasWarning(fit.Opt(), ErrorCode::QuasiCompleteSeparation));
  EXPECT_FALSE(HasWarning(fit.Opt(), ErrorCode::CompleteSeparation));
}

// y = (i > 0) xor (i divisible by 4). So i = -4 gives y = 1 at x = -2, i = 4 gives y = 0 at x = 2,
// and i = 0 gives y = 1. Both outcomes appear on both sides, so a finite fit exists.
TEST(OptimizerChecks, OverlappingOutcomesAreNotSeparated) {
  std::vector<MCCommon::Record> records;
  for (int i = -6; i <= 6; ++i) records.push_back(MCCommon::Record{(i > 0) != (i % 4 == 0) ? 1.0 : 0.0, 0.5 * i});
  FittedModel fit(CovariateSettings(DistributionType::Binomial, LinkType::Logit), records);
  ASSERT_FALSE(fit.Fit().IsError());
  EXPECT_EQ(fit.Opt().GetStopping(), QVR::QVRStoppingCriterion::Converged);
  EXPECT_EQ(fit.Opt().GetSeparationCode(), 0);
}

// The data follow y = 1 + 2x exactly for x = 0..9, so the normal-identity closed form fits with no
// iteration. The residual scale is 0 and the log-likelihood is left missing.
TEST(OptimizerChecks, PerfectFitOfTheClosedForm) {
  std::vector<MCCommon::Record> records;
  for (int i = 0; i < 10; ++i) records.push_back(MCCommon::Record{1.0 + 2.0 * i, static_cast<double>(i)});
  FittedModel fit(CovariateSettings(DistributionType::Normal, LinkType::Identity), records);
  ASSERT_FALSE(fit.Fit().IsError());
  const QVROptimizerForQVRM& opt = fit.Opt();
  EXPECT_EQ(opt.GetStopping(), QVR::QVRStoppingCriterion::NoIterations);
  EXPECT_TRUE(opt.IsPerfectFit());
  EXPECT_EQ(opt.GetScale(), 0.0);
  EXPECT_TRUE(MCMV::IsMissing(opt.GetLogLikelihood()));
  EXPECT_TRUE(HasWarning(opt, ErrorCode::ScaleIsZero));
  EXPECT_TRUE(HasWarning(opt, ErrorCode::PerfectFit));
  EXPECT_NEAR(opt.GetOriginalEstimates()[0], 1.0, 1e-10);
  EXPECT_NEAR(opt.GetOriginalEstimates()[1], 2.0, 1e-10);
  // q = 2 parameters + the scale: gradient and Hessian of missing values.
  ASSERT_EQ(opt.GetGradient().size(), 3u);
  EXPECT_TRUE(MCMV::IsMissing(opt.GetGradient()[0]));
  EXPECT_TRUE(MCMV::IsMissing(opt.GetHessian().GetElem(2, 1)));
}

// The 12 records lie exactly on the curve, so the estimates must match 0.5 and 0.3 even though the
// scale ends at 0.
TEST(OptimizerChecks, PerfectFitWhileIterating) {
  // Normal with log link and y = exp(0.5 + 0.3 x) exactly: φ is driven to 0.
  std::vector<MCCommon::Record> records;
  for (int i = 0; i < 12; ++i) records.push_back(MCCommon::Record{std::exp(0.5 + 0.3 * i), static_cast<double>(i)});
  FittedModel fit(CovariateSettings(DistributionType::Normal, LinkType::Log), records);
  ASSERT_FALSE(fit.Fit().IsError());
  const QVROptimizerForQVRM& opt = fit.Opt();
  EXPECT_TRUE(opt.IsPerfectFit());
  EXPECT_EQ(opt.GetScale(), 0.0);
  EXPECT_TRUE(HasWarning(opt, ErrorCode::PerfectFit));
  EXPECT_NEAR(opt.GetOriginalEstimates()[0], 0.5, 1e-6);
  EXPECT_NEAR(opt.GetOriginalEstimates()[1], 0.3, 1e-6);
}

// The responses are rounded counts around 3·exp(0.5x), with x = sin(0.7i).
TEST(OptimizerChecks, IdenticalCovariatesLeaveTheSecondRedundant) {
  // Columns y, x, x again: the second copy is aliased, the fit equals the
  // fit with x alone.
  std::vector<MCCommon::Record> both;
  std::vector<MCCommon::Record> single;
  for (int i = 0; i < 30; ++i) {
    const double x = std::sin(0.7 * i);
    const double y = std::floor(3.0 * std::exp(0.5 * x) + 0.5 * std::cos(1.3 * i) + 0.5);
    both.push_back(MCCommon::Record{y, x, x});
    single.push_back(MCCommon::Record{y, x});
  }
  QVR::QVRSettings s = CovariateSettings(DistributionType::Poisson, LinkType::Log);
  s.AddCovariate(2);
  QVR::QVRModelEffect x2;
  x2.AddCovariate(2);
  s.AddModelEffect(x2);
  FittedModel fit(s, both);
  FittedModel reference(CovariateSettings(DistributionType::Poisson, LinkType::Log), single);
  ASSERT_FALSE(fit.Fit().IsError());
  ASSERT_FALSE(reference.Fit().IsError());
  const QVROptimizerForQVRM& opt = fit.Opt();
  EXPECT_EQ(opt.GetStopping(), QVR::QVRStoppingCriterion::Converged);
  EXPECT_TRUE(opt.GetWarnings().empty());
  EXPECT_TRUE(opt.GetFinalRedundancy().IsIn(1));
  EXPECT_FALSE(opt.GetFinalRedundancy().IsIn(2));
  // The redundant parameter's estimate and variance are reported as 0. The first two are checked
  // below against the fit without the copy.
  EXPECT_EQ(opt.GetOriginalEstimates()[2], 0.0);
  EXPECT_EQ(opt.GetOriginalCovariance().GetElem(2, 2), 0.0);
  for (int j = 0; j < 2; ++j) {
    EXPECT_NEAR(opt.GetOriginalEstimates()[j], reference.Opt().GetOriginalEstimates()[j], 1e-9);
    EXPECT_NEAR(opt.GetOriginalCovariance().GetElem(j, j), reference.Opt().GetOriginalCovariance().GetElem(j, j), 1e-9);
  }
  EXPECT_NEAR(opt.GetLogLikelihood(), reference.Opt().GetLogLikelihood(), 1e-9);
}

// The gamma fit with an estimated φ needs p + 1 = 3 values. Of the cases below, only the
// three-value one is accepted; two and four are errors.
TEST(OptimizerChecks, InitialValueCounts) {
  // Gamma with φ estimated: intercept and x, so p = 2 and 3 values (φ last).
  std::vector<MCCommon::Record> records;
  for (int i = 0; i < 20; ++i)
    records.push_back(MCCommon::Record{std::exp(0.2 + 0.1 * i) * (1.0 + 0.2 * std::sin(2.1 * i)), 0.1 * i});
  const QVR::QVRSettings base = CovariateSettings(DistributionType::Gamma, LinkType::Log);
  FittedModel plain(base, records);
  ASSERT_FALSE(plain.Fit().IsError());
  struct Case {
    std::vector<double> values;
    bool valid;
  };
  for (const Case& c : {Case{{0.1, 1.0}, false}, Case{{0.1, 1.0, 0.5, 2.0}, false}, Case{{0.1, 1.0, 0.5}, true}}) {
    QVR::QVRSettings s = base;
    s.SetInitParams(c.values);
    FittedModel fit(s, records);
    const QVRStatus status = fit.Fit();
    EXPECT_EQ(status.HasCode(ErrorCode::InitialParameterNumberInvalid), !c.valid) << c.values.size();
    if (!c.valid) {
      EXPECT_TRUE(status.IsError());
      continue;
    }
    ASSERT_FALSE(status.IsError());
    for (int j = 0; j < 2; ++j)
      EXPECT_NEAR(fit.Opt().GetOriginalEstimates()[j], plain.Opt().GetOriginalEstimates()[j], 1e-7);
    // A start of exactly three values leads to the same estimates and scale as the default start,
    // within 1e-7.
    EXPECT_NEAR(fit.Opt().GetScale(), plain.Opt().GetScale(), 1e-7);
  }

  // Negative binomial with k estimated: p values (k starts at fInitDistParam).
  const nlohmann::json fixture = ReadFixture("negbin_mle_quine");
  const CsvData csv = ReadCsv(ReferencePath(fixture["data"]));
  // The fixture lists two entries beyond the p coefficients; the entry at p + 1 is the k estimate
  // compared below.
  const int32_t p = static_cast<int32_t>(fixture["parameters"].size()) - 2;
  std::vector<double> start;
  for (int32_t j = 0; j < p; ++j) start.push_back(0.9 * fixture["parameters"][j]["estimate"].get<double>());
  for (const int32_t n : {p, p + 1}) {
    QVR::QVRSettings s = FixtureSettings(fixture["model"], csv);
    // start is reused across both passes: for n = p the resize changes nothing, and for n = p + 1
    // it appends 1.0.
    start.resize(static_cast<size_t>(n), 1.0);
    s.SetInitParams(start);
    s.SetInitDistParam(0.5);
    FittedModel fit(s, csv.fvRecords);
    EXPECT_EQ(fit.Fit().HasCode(ErrorCode::InitialParameterNumberInvalid), n != p);
    // Starting from SetInitDistParam's 0.5, k must still reach the fixture's estimate within 1e-6.
    if (n == p) { EXPECT_NEAR(fit.Opt().GetK(), fixture["parameters"][p + 1]["estimate"].get<double>(), 1e-6); }
  }
}

// The settings transform the data, yet the start values are given on the original scale. If they
// were read on the transformed scale, the fit would not already be at its optimum.
TEST(OptimizerChecks, InitialValuesAreOnTheOriginalScale) {
  // Starting at R's estimates on transformed data: the fit is already there.
  const nlohmann::json fixture = ReadFixture("gamma_log_cats");
  const CsvData csv = ReadCsv(ReferencePath(fixture["data"]));
  std::vector<double> start;
  for (const auto& par : fixture["parameters"]) start.push_back(par["estimate"].get<double>());
  QVR::QVRSettings s = FixtureSettings(fixture["model"], csv);
  ASSERT_TRUE(s.GetDataTransform());
  s.SetInitParams(start);
  FittedModel fit(s, csv.fvRecords);
  ASSERT_FALSE(fit.Fit().IsError());
  EXPECT_LE(fit.Opt().GetNIterations(), 2);
  // The loop skips the last entry of the fixture's list and requires every other estimate to stay
  // within 1e-8 of its start.
  for (size_t j = 0; j + 1 < start.size(); ++j) EXPECT_NEAR(fit.Opt().GetOriginalEstimates()[j], start[j], 1e-8);
}

} // namespace
