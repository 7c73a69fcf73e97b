// Results do not depend on units. Reference fits are repeated with the
// response, or one covariate, multiplied by a factor c; the estimates and
// standard errors must change as the change of units says and every test
// statistic and p-value must stay as it was, both against the fit in the
// original units (to 1e-8 relative) and against R's values of the
// unscaled fixture (to the accuracy of the reference tests).
//
// Response y → c·y:
//   identity link  β → c·β, SE → c·SE
//   inverse link   β → β/c, SE → SE/c
//   log link       intercept β₀ → β₀ + log c, every other β and every SE kept
//   scale          normal φ → c²φ, gamma φ kept, inverse Gaussian φ → φ/c
//   log-likelihood ℓ → ℓ − N·log c (the density of c·y is f(y/c)/c)
// With a log link the intercept's own test (β₀ = 0) is not a statement free
// of units and is left out.
// Covariate x → c·x: its coefficient and standard error divide by c,
// everything else is kept, with and without the data transformation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "host/math/MCDistFun.h"
#include "inference/QVRInference.h"
#include "inference_test_util.h"

namespace {

using namespace inference_test;
using QVR::QVRStatus;

struct UnitsCase {
  const char* fName;
  const char* fFixture;
  const char* fColumn;  // the dependent, or the covariate that is rescaled
  double fFactor;
  bool fbTransform = true;
};

const std::vector<UnitsCase> kCases = {
    {"NormalIdentityResponseE8", "normal_identity_mtcars", "mpg", 1e8},
    {"NormalIdentityResponseEm8", "normal_identity_mtcars", "mpg", 1e-8},
    {"NormalLogResponseE8", "normal_log_mtcars", "mpg", 1e8},
    {"NormalLogResponseEm8", "normal_log_mtcars", "mpg", 1e-8},
    {"GammaInverseResponseE8", "gamma_inverse_cats", "Hwt", 1e8},
    {"GammaInverseResponseEm8", "gamma_inverse_cats", "Hwt", 1e-8},
    {"GammaLogResponseE8", "gamma_log_cats", "Hwt", 1e8},
    {"GammaLogResponseEm8", "gamma_log_cats", "Hwt", 1e-8},
    {"InvGaussLogResponseE8", "invgauss_log_cats", "Hwt", 1e8},
    {"InvGaussLogResponseEm8", "invgauss_log_cats", "Hwt", 1e-8},
    {"NormalIdentityCovariateE8", "normal_identity_mtcars", "wt", 1e8},
    {"NormalIdentityCovariateEm8", "normal_identity_mtcars", "wt", 1e-8},
    {"NormalIdentityCovariateE8Untransformed", "normal_identity_mtcars", "wt", 1e8, false},
    {"BinomialLogitCovariateE8", "binomial_logit_birthwt", "lwt", 1e8},
    {"BinomialLogitCovariateEm8", "binomial_logit_birthwt", "lwt", 1e-8},
    {"BinomialLogitCovariateE8Untransformed", "binomial_logit_birthwt", "lwt", 1e8, false},
    {"GammaLogCovariateE8", "gamma_log_cats", "Bwt", 1e8},
    {"InvGaussLogCovariateEm8", "invgauss_log_cats", "Bwt", 1e-8},
};

// How a parameter's estimate and standard error change with the units.
struct Change {
  double fFactor = 1.0;  // estimate and SE multiplied by it
  double fShift = 0.0;   // then added to the estimate
  bool fbTestFree = true;  // its Wald test is the same statement in any unit
};

class Units : public ::testing::TestWithParam<UnitsCase> {};

BuiltModel Build(const nlohmann::json& model, const CsvData& csv, bool transform) {
  QVR::QVRSettings s = FixtureSettings(model, csv);
  s.SetDataTransform(transform);
  return BuiltModel(std::move(s), csv.fvRecords);
}

// Relative agreement with a floor of the smallest positive double, so that
// p-values far in the tail keep their digits.
::testing::AssertionResult Same(double a, double b, double tol) { return Near(a, b, tol, 1e-300); }

TEST_P(Units, EstimatesScaleAndTestsStay) {
  const UnitsCase& c = GetParam();
  const nlohmann::json fixture = ReadFixture(c.fFixture);
  const nlohmann::json& model = fixture["model"];
  const CsvData csv = ReadCsv(ReferencePath(fixture["data"]));
  const int32_t column = csv.Column(c.fColumn);
  ASSERT_GE(column, 0);
  CsvData scaledCsv = csv;
  for (MCCommon::Record& r : scaledCsv.fvRecords) r[column] *= c.fFactor;

  BuiltModel base = Build(model, csv, c.fbTransform);
  BuiltModel scaled = Build(model, scaledCsv, c.fbTransform);
  ASSERT_NE(scaled.fpAlgorithm, nullptr);
  EXPECT_TRUE(base.fBuildStatus.IsOK()) << base.fBuildStatus.GetCode();
  EXPECT_TRUE(scaled.fBuildStatus.IsOK()) << scaled.fBuildStatus.GetCode();
  EXPECT_TRUE(scaled.fpAlgorithm->GetModelWarnings().empty());
  const QVROutputStats* b = base.Outputs();
  const QVROutputStats* s = scaled.Outputs();
  ASSERT_NE(b, nullptr);
  ASSERT_NE(s, nullptr);

  // The change of every parameter, regression parameters then (Scale).
  const bool response = model["dependent"] == c.fColumn;
  const std::string link = model["link"];
  const std::string distribution = model["distribution"];
  const nlohmann::json& parameters = fixture["parameters"];
  std::vector<Change> changes(parameters.size());
  for (size_t j = 0; j < parameters.size(); ++j) {
    const std::string name = parameters[j]["name"];
    Change& change = changes[j];
    if (name == "(Scale)") {
      change.fbTestFree = false;
      if (response && distribution == "normal") change.fFactor = c.fFactor * c.fFactor;
      if (response && distribution == "invgauss") change.fFactor = 1.0 / c.fFactor;
    } else if (!response) {
      if (name == c.fColumn) change.fFactor = 1.0 / c.fFactor;
    } else if (link == "identity") {
      change.fFactor = c.fFactor;
    } else if (link == "inverse") {
      change.fFactor = 1.0 / c.fFactor;
    } else if (name == "(Intercept)") {  // log link
      change.fShift = std::log(c.fFactor);
      change.fbTestFree = false;
    }
  }

  ASSERT_EQ(s->fParamStats.size(), parameters.size());
  ASSERT_EQ(b->fParamStats.size(), parameters.size());
  for (size_t j = 0; j < parameters.size(); ++j) {
    const nlohmann::json& par = parameters[j];
    SCOPED_TRACE(par["name"].get<std::string>());
    const QVRRegrParameterStats& ps = s->fParamStats[j];
    const QVRRegrParameterStats& pb = b->fParamStats[j];
    const Change& change = changes[j];
    EXPECT_EQ(ps.fbRedundant, par["redundant"].get<bool>());
    if (par["redundant"].get<bool>()) continue;
    // Against the fit in the original units, and against R's values.
    const double estimate = pb.fEstimate * change.fFactor + change.fShift;
    EXPECT_TRUE(Same(ps.fEstimate, estimate, 1e-8));
    EXPECT_TRUE(Same(ps.fStdError, pb.fStdError * change.fFactor, 1e-8));
    EXPECT_TRUE(Near(ps.fEstimate, par["estimate"].get<double>() * change.fFactor + change.fShift, 1e-6,
                     0.01 * std::fabs(change.fFactor)));
    EXPECT_TRUE(Near(ps.fStdError, par["std_error"].get<double>() * change.fFactor, 1e-5,
                     1e-8 * std::fabs(change.fFactor)));
    if (!change.fbTestFree) continue;
    const double beta = par["estimate"].get<double>();
    const double se = par["std_error"].get<double>();
    const double chi = (beta / se) * (beta / se);
    EXPECT_TRUE(Same(ps.fChiSquare, pb.fChiSquare, 1e-8));
    EXPECT_TRUE(Same(ps.fSig, pb.fSig, 1e-8));
    EXPECT_TRUE(Near(ps.fChiSquare, chi, 1e-4, 1e-6));
    EXPECT_TRUE(Near(ps.fSig, MCDistFun::UpperCdfChi(chi, 1.0), 1e-3, 1e-300));
  }

  // Fit statistics: the scaled deviance and Pearson statistic are free of
  // units; the log-likelihood moves by −N·log c for a rescaled response.
  const nlohmann::json& fit = fixture["fit"];
  EXPECT_TRUE(Same(s->fScaleDeviance, b->fScaleDeviance, 1e-8));
  EXPECT_TRUE(Same(s->fScalePearsonChiSquare, b->fScalePearsonChiSquare, 1e-8));
  EXPECT_TRUE(Near(s->fScaleDeviance, fit["scaled_deviance"].get<double>(), 1e-6));
  const double shift = response ? -static_cast<double>(csv.fvRecords.size()) * std::log(c.fFactor) : 0.0;
  EXPECT_TRUE(Near(s->fLogLikehood, fit["log_likelihood"].get<double>() + shift, 1e-8));

  // The omnibus test and the effect tests.
  EXPECT_TRUE(Same(s->fOmnibusDist, b->fOmnibusDist, 1e-8));
  EXPECT_TRUE(Same(s->fOmnibusSig, b->fOmnibusSig, 1e-8));
  EXPECT_TRUE(Near(s->fOmnibusDist, fixture["omnibus"]["chisq"].get<double>(), 1e-6));
  for (const auto& [tests, baseTests, reference] :
       {std::tuple{s->fpTypeIIIModelTestStats, b->fpTypeIIIModelTestStats, &fixture["type3"]},
        std::tuple{s->fpTypeIModelTestStats, b->fpTypeIModelTestStats, &fixture["type1"]}}) {
    ASSERT_NE(tests, nullptr);
    ASSERT_NE(baseTests, nullptr);
    ASSERT_EQ(tests->GetNEffects(), static_cast<int32_t>(reference->size()));
    for (int32_t e = 0; e < tests->GetNEffects(); ++e) {
      const QVRTestStats& t = tests->GetEffect(e).fStats;
      const QVRTestStats& tb = baseTests->GetEffect(e).fStats;
      const nlohmann::json& row = (*reference)[static_cast<size_t>(e)];
      SCOPED_TRACE(row["effect"].get<std::string>());
      EXPECT_EQ(t.fDF, row["df"].get<double>());
      EXPECT_TRUE(Same(t.fWald, tb.fWald, 1e-8));
      EXPECT_TRUE(Same(t.fSig, tb.fSig, 1e-8));
      EXPECT_TRUE(Near(t.fWald, row["chisq"].get<double>(), 1e-5));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Units, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.fName); });

} // namespace
