// Whole fits through the program (closed form, Poisson with offset, logistic,
// events/trials, ordinal, gamma, negative binomial): the Parameter Estimates,
// Goodness of Fit and Tests of Model Effects tables of the JSON output agree
// with R's fits of the same data (the fixtures in tests/data/reference, made by
// tools/reference/*.R; their parameters are in the program's order, with the
// last category of each factor as the reference).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cli_test_util.h"

namespace {

using namespace clitest;

struct ReferenceCase {
  const char* fFixture;
  const char* fData;
  const char* fCommand;
  const char* fWeight;  // empty: none
  // The ordinal model's log-likelihood takes the multinomial coefficient per
  // record (0 for a record of one category): the fixture's alternative.
  bool fbCoefficientPerRecord = false;
};

const std::vector<ReferenceCase> kCases{
    {"normal_identity_mtcars.json", "mtcars.csv",
     "KORVEL mpg BY cyl am WITH wt /MODEL cyl am wt /PRINT FIT SUMMARY SOLUTION.", ""},
    {"poisson_log_insurance.json", "insurance.csv",
     "KORVEL Claims BY District Group Age /MODEL District Group Age OFFSET=logHolders DISTRIBUTION=POISSON "
     "LINK=LOG /PRINT FIT SUMMARY SOLUTION.",
     ""},
    {"binomial_logit_birthwt.json", "birthwt.csv",
     "KORVEL low (REFERENCE=FIRST) BY race smoke ht WITH age lwt /MODEL race smoke ht age lwt "
     "DISTRIBUTION=BINOMIAL LINK=LOGIT /PRINT FIT SUMMARY SOLUTION.",
     ""},
    {"binomial_logit_esoph.json", "esoph.csv",
     "KORVEL ncases OF ntrials BY agegp alcgp tobgp /MODEL agegp alcgp tobgp /PRINT FIT SUMMARY SOLUTION.", ""},
    {"ordinal_logit_housing.json", "housing.csv",
     "KORVEL Sat BY Infl Type Cont /MODEL Infl Type Cont DISTRIBUTION=MULTINOMIAL LINK=CUMLOGIT "
     "/PRINT FIT SUMMARY SOLUTION.",
     "Freq", true},
    {"gamma_log_cats.json", "cats.csv",
     "KORVEL Hwt BY Sex WITH Bwt /MODEL Sex Bwt DISTRIBUTION=GAMMA LINK=LOG /PRINT FIT SUMMARY SOLUTION.", ""},
    {"negbin_mle_quine.json", "quine.csv",
     "KORVEL Days BY Eth Sex Age Lrn /MODEL Eth Sex Age Lrn DISTRIBUTION=NEGBIN(MLE) LINK=LOG "
     "/PRINT FIT SUMMARY SOLUTION.",
     ""},
};

// |a - b| within `rel` of |b| (at least of 1).
void ExpectClose(double actual, double expected, double rel, const std::string& what) {
  EXPECT_NEAR(actual, expected, rel * std::max(1.0, std::fabs(expected))) << what;
}

class ReferenceFit : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(ReferenceFit, TablesAgreeWithR) {
  const ReferenceCase& c = GetParam();
  const json fixture = json::parse(ReadFile(TestData(std::string("reference/") + c.fFixture)));
  ScratchDir dir;
  const RunResult run = RunOnReference(c.fData, c.fCommand, c.fWeight, dir);
  ASSERT_EQ(run.fExit, 0) << run.fErr;
  EXPECT_TRUE(run.ErrorLines().empty()) << run.fErr;
  const json document = ParseDocument(run.fOut);

  // Parameter Estimates: every parameter in order, then (Scale) and (Negative binomial).
  const std::vector<json> estimates = Tables(document, "ParameterEstimates");
  ASSERT_EQ(estimates.size(), 1u);
  const json& table = estimates[0];
  const int b = Column(table, "B");
  const int se = Column(table, "Std. Error");
  ASSERT_GE(b, 0);
  ASSERT_GE(se, 0);
  // The model's parameters in order, then the ancillary rows by their labels
  // (a fixed scale or k has no standard error to show; R's fixture says 0).
  const json& parameters = fixture["parameters"];
  ASSERT_EQ(table["rows"].size(), parameters.size());
  size_t position = 0;
  for (const json& p : parameters) {
    const std::string name = p["name"].get<std::string>();
    const bool ancillary = name == "(Scale)" || name == "(Negative binomial)";
    const json row = ancillary ? Row(table, name) : table["rows"][position++];
    ASSERT_FALSE(row.is_null()) << name;
    if (name == "(Intercept)") {
      EXPECT_EQ(row["labels"].back().get<std::string>(), name);
    }
    ExpectClose(Cell(row, b), p["estimate"].get<double>(), 1e-5, name + " B");
    const double expectedSE = p["std_error"].is_null() ? 0.0 : p["std_error"].get<double>();
    if (p["redundant"].get<bool>() || expectedSE == 0.0) {
      EXPECT_TRUE(std::isnan(Cell(row, se))) << name;
    } else {
      ExpectClose(Cell(row, se), expectedSE, 1e-4, name + " Std. Error");
    }
  }

  // Goodness of Fit.
  const std::vector<json> fits = Tables(document, "GoodnessOfFit");
  ASSERT_EQ(fits.size(), 1u);
  json fit = fixture["fit"];
  if (c.fbCoefficientPerRecord) {
    const json& alt = fixture["alternatives"];
    fit["log_likelihood"] = alt["log_likelihood_without_subpopulation_coefficients"];
    for (const char* key : {"aic", "aicc", "bic", "caic"}) fit[key] = alt[key];
  }
  const int value = Column(fits[0], "Value");
  const int df = Column(fits[0], "df");
  const std::vector<std::pair<const char*, const char*>> criteria{
      {"Deviance", "deviance"},
      {"Scaled Deviance", "scaled_deviance"},
      {"Pearson Chi-Square", "pearson_chisq"},
      {"Scaled Pearson Chi-Square", "scaled_pearson_chisq"},
      {"Log Likelihood", "log_likelihood"},
      {"Akaike's Information Criterion (AIC)", "aic"},
      {"Finite Sample Corrected AIC (AICC)", "aicc"},
      {"Bayesian Information Criterion (BIC)", "bic"},
      {"Consistent AIC (CAIC)", "caic"},
  };
  for (const auto& [label, key] : criteria) {
    ExpectClose(Cell(Row(fits[0], label), value), fit[key].get<double>(), 1e-6, label);
  }
  EXPECT_EQ(Cell(Row(fits[0], "Deviance"), df), fit["df"].get<double>());

  // Tests of Model Effects (Type III Wald).
  const std::vector<json> effects = Tables(document, "TestsOfModelEffects");
  ASSERT_EQ(effects.size(), 1u);
  const int chi = Column(effects[0], "Wald Chi-Square", "Type III");
  const int edf = Column(effects[0], "df", "Type III");
  const int sig = Column(effects[0], "Sig.", "Type III");
  for (const json& test : fixture["type3"]) {
    const std::string effect = test["effect"].get<std::string>();
    const json row = Row(effects[0], effect);
    ASSERT_FALSE(row.is_null()) << effect;
    ExpectClose(Cell(row, chi), test["chisq"].get<double>(), 1e-4, effect + " chi-square");
    EXPECT_EQ(Cell(row, edf), test["df"].get<double>()) << effect;
    const double p = test["p"].get<double>();
    EXPECT_NEAR(Cell(row, sig), p, std::max(1e-3 * p, 1e-12)) << effect;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReferenceFit, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReferenceCase>& info) {
                           std::string name = info.param.fFixture;
                           name = name.substr(0, name.find('.'));
                           return name;
                         });

} // namespace
