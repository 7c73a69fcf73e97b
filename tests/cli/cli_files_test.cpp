// SAVE, OUTFILE COVB/CORB and CRITERIA INITIAL as a user meets them: the
// variables written by --save-data agree with R's casewise statistics (the
// scores fixtures of tools/reference/glm_scores.R) and read back as data; a
// matrix file written by OUTFILE COVB starts the same model at its estimates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli_test_util.h"

namespace {

using namespace clitest;


// The leading space lets this be appended straight after the MODEL subcommand. It requests every
// casewise statistic under its default name.
const char* kAllScores =
    " /SAVE XBPRED XBSTDERROR MEANPRED CIMEANPREDL CIMEANPREDU LEVERAGE RESID PEARSONRESID DEVIANCERESID "
    "STDPEARSONRESID STDDEVIANCERESID LIKELIHOODRESID COOK";

struct SavedCase {
  const char* fFixture;
  const char* fData;
  std::string fCommand;
  const char* fWeight;
  // Saved variable → fixture field; an ordinal field has one entry per threshold.
  std::vector<std::pair<std::string, std::string>> fvColumns;
};

// Default saved variable names paired with the scalar fields of a fixture. Both single-response
// cases use this list.
const std::vector<std::pair<std::string, std::string>> kScalarColumns{
    {"XBPredicted", "xb"},          {"XBStandardError", "xb_se"},         {"MeanPredicted", "mean"},
    {"CIMeanPredictedLower", "lower"}, {"CIMeanPredictedUpper", "upper"}, {"Leverage", "leverage"},
    {"Residual", "residual"},       {"PearsonResidual", "pearson"},       {"DevianceResidual", "deviance"},
    {"StdPearsonResidual", "std_pearson"}, {"StdDevianceResidual", "std_deviance"},
    {"LikelihoodResidual", "likelihood"},  {"CooksDistance", "cook"}};

// Taken by value, so the shared list stays unchanged and a copy with one more pair is returned.
std::vector<std::pair<std::string, std::string>> With(std::vector<std::pair<std::string, std::string>> columns,
                                                      std::pair<std::string, std::string> more) {
  columns.push_back(std::move(more));
  return columns;
}

class SavedScores : public ::testing::TestWithParam<SavedCase> {};

TEST_P(SavedScores, AgreeWithR) {
  const SavedCase& c = GetParam();
  const json fixture = json::parse(ReadFile(TestData(std::string("reference/") + c.fFixture)));
  ScratchDir dir;
  const std::string saved = dir.File("saved.csv");
  std::vector<std::string> args{"--data", TestData(std::string("reference/") + c.fData), "--save-data", saved,
                                "--no-progress", "--format", "json", "--command", c.fCommand};
  // --weight is passed only when the case names a weight variable.
  if (*c.fWeight != '\0') args.insert(args.end(), {"--weight", c.fWeight});
  const RunResult run = RunKorvel(args, dir);
  ASSERT_EQ(run.fExit, 0) << run.fErr;
  const auto columns = ReadNumbers(saved);
  const json& cases = fixture["cases"];
  for (const auto& [variable, field] : c.fvColumns) {
    SCOPED_TRACE(variable);
    // root_1, root_2, ... hold threshold 0, 1, ... of an ordinal field.
    const std::size_t underscore = variable.rfind('_');
    // Whether a field is per-threshold is decided from the first case's entry being an array.
    const bool perThreshold = cases[field][0].is_array();
    const int threshold = perThreshold ? std::stoi(variable.substr(underscore + 1)) - 1 : -1;
    ASSERT_TRUE(columns.count(variable));
    const std::vector<double>& values = columns.at(variable);
    ASSERT_EQ(values.size(), cases[field].size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      const json& expected = perThreshold ? cases[field][i][threshold] : cases[field][i];
      // A null expected value requires NaN in the saved column.
      if (expected.is_null()) {
        EXPECT_TRUE(std::isnan(values[i])) << "case " << i;
        continue;
      }
      const double e = expected.get<double>();
      // Relative tolerance of 1e-6 with a floor of 1e-2, so values near zero are allowed 1e-8.
      EXPECT_NEAR(values[i], e, 1e-6 * std::max(std::fabs(e), 1e-2)) << "case " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, SavedScores,
    ::testing::Values(
        SavedCase{"scores_poisson_offset_insurance.json", "insurance.csv",
                  std::string("KORVEL Claims BY District Group Age /MODEL District Group Age OFFSET=logHolders "
                              "DISTRIBUTION=POISSON") + kAllScores + ".",
                  "", kScalarColumns},
        SavedCase{"scores_logit_birthwt.json", "birthwt.csv",
                  std::string("KORVEL low (REFERENCE=FIRST) BY race smoke ht WITH age lwt /MODEL race smoke ht age "
                              "lwt DISTRIBUTION=BINOMIAL") + kAllScores + " PREDVAL.",
                  "", With(kScalarColumns, {"PredictedValue", "predicted_category"})},
        SavedCase{"scores_ordinal_logit_housing.json", "housing.csv",
                  "KORVEL Sat BY Infl Type Cont /MODEL Infl Type Cont DISTRIBUTION=MULTINOMIAL "
                  "/SAVE XBPRED(eta) XBSTDERROR(se) MEANPRED(cum) CIMEANPREDL(lo) CIMEANPREDU(hi) PREDVAL.",
                  "Freq",
                  {{"eta_1", "cum_xb"}, {"eta_2", "cum_xb"}, {"se_1", "cum_xb_se"}, {"se_2", "cum_xb_se"},
                   {"cum_1", "cum_prob"}, {"cum_2", "cum_prob"}, {"lo_1", "cum_lower"}, {"lo_2", "cum_lower"},
                   {"hi_1", "cum_upper"}, {"hi_2", "cum_upper"}, {"PredictedValue", "predicted_category"}}}));

TEST(SavedScores, TheSavedDataSetReadsBackAsData) {
  ScratchDir dir;
  // y is empty on the sixth case and x on the eighth, so neither case can be fitted.
  const std::string data = dir.Write("d.csv",
                                     "y,g,x\n1,a,0.1\n2,b,0.4\n1,a,0.3\n4,b,0.9\n3,a,1.2\n,b,0.6\n5,a,1.5\n2,b,\n"
                                     "6,a,1.9\n3,b,1.1\n");
  const std::string saved = dir.File("saved.csv");
  const RunResult first = RunKorvel({"--data", data, "--save-data", saved, "--no-progress", "--command",
                                     "KORVEL y BY g WITH x /MODEL g x DISTRIBUTION=POISSON /SAVE XBPRED RESID(r)."},
                                    dir);
  ASSERT_EQ(first.fExit, 0) << first.fErr;
  // Every original column and row in order, then the new variables; the
  // cases left out of the fit have no scores.
  const std::string text = ReadFile(saved);
  // The original columns come first, in their order, followed by the new variables. RESID(r) names
  // the residual r.
  EXPECT_TRUE(text.starts_with("y,g,x,XBPredicted,r\n1,a,0.1,")) << text;
  const auto columns = ReadNumbers(saved);
  // There are ten rows, one for every input case, including the two left out of the fit.
  ASSERT_EQ(columns.at("XBPredicted").size(), 10u);
  EXPECT_TRUE(std::isnan(columns.at("XBPredicted")[5]));
  EXPECT_TRUE(std::isnan(columns.at("XBPredicted")[7]));
  EXPECT_FALSE(std::isnan(columns.at("XBPredicted")[6]));
  const json dictionary = json::parse(ReadFile(dir.File("saved.json")));
  ASSERT_EQ(dictionary["variables"].size(), 5u);
  EXPECT_EQ(dictionary["variables"][3]["name"], "XBPredicted");
  EXPECT_EQ(dictionary["variables"][3]["label"], "Predicted Value of Linear Predictor");
  EXPECT_EQ(dictionary["variables"][4]["label"], "Raw Residual");

  // The saved file is a data set like any other.
  const RunResult second = RunKorvel({"--data", saved, "--dictionary", dir.File("saved.json"), "--no-progress",
                                      "--format", "json", "--command",
                                      "KORVEL r WITH XBPredicted /MODEL XBPredicted /PRINT SOLUTION."},
                                     dir);
  ASSERT_EQ(second.fExit, 0) << second.fErr;
  EXPECT_EQ(Tables(ParseDocument(second.fOut), "ParameterEstimates").size(), 1u);
}

// The estimates (B column) and the number of the last iteration of a run (the
// largest of its split groups).
struct Fit {
  std::vector<double> fvEstimates;
  // Stays -1 when the run prints no IterationHistory table.
  int fLastIteration = -1;
};

Fit ReadFit(const RunResult& run) {
  Fit fit;
  const json document = ParseDocument(run.fOut);
  for (const json& table : Tables(document, "ParameterEstimates")) {
    const int b = Column(table, "B");
    // The B values of all tables are appended in order, so the values of split groups follow one
    // another.
    for (const json& row : table["rows"]) fit.fvEstimates.push_back(Cell(row, b));
  }
  for (const json& table : Tables(document, "IterationHistory")) {
    // The last row's last label is read as the iteration number, and the largest across split
    // groups is kept.
    fit.fLastIteration =
        std::max(fit.fLastIteration, std::stoi(table["rows"].back()["labels"].back().get<std::string>()));
  }
  return fit;
}

TEST(MatrixFile, CovarianceFileStartsTheSameModelAtItsEstimates) {
  // The first iteration converges. The default hybrid method takes a
  // scoring step first and ends a non-canonical link with a Newton-Raphson
  // step, so there the second one does.
  struct Case {
    const char* fData;
    const char* fModel;
    std::vector<std::string> fvOptions;
    int fLastIteration;
  };
  // fLastIteration is the last iteration expected when starting from the saved estimates. The
  // first run must need more.
  const std::vector<Case> cases{
      {"cats.csv", "KORVEL Hwt BY Sex WITH Bwt /MODEL Sex Bwt DISTRIBUTION=GAMMA LINK=LOG", {}, 2},
      {"cats.csv", "KORVEL Hwt BY Sex WITH Bwt /MODEL Sex Bwt DISTRIBUTION=GAMMA LINK=LOG /CRITERIA METHOD=NEWTON",
       {}, 1},
      {"quine.csv", "KORVEL Days BY Eth Sex Age Lrn /MODEL Eth Sex Age Lrn DISTRIBUTION=NEGBIN(MLE)", {}, 2},
      {"warpbreaks_aliased.csv", "KORVEL breaks BY wool tension WITH x /MODEL wool tension wool*tension x "
                                 "DISTRIBUTION=POISSON", {}, 1},
      {"cats.csv", "KORVEL Hwt WITH Bwt /MODEL Bwt DISTRIBUTION=GAMMA", {"--split", "Sex"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fModel);
    ScratchDir dir;
    const std::string covb = dir.File("covb.csv");
    std::vector<std::string> args{"--data", TestData(std::string("reference/") + c.fData), "--no-progress",
                                  "--format", "json"};
    args.insert(args.end(), c.fvOptions.begin(), c.fvOptions.end());
    // Each run copies the shared arguments and appends the model, the given criteria, and the
    // printing of history and solution.
    const auto run = [&](const std::string& criteria) {
      std::vector<std::string> a = args;
      a.insert(a.end(), {"--command", std::string(c.fModel) + criteria + " /PRINT HISTORY SOLUTION."});
      return RunKorvel(a, dir);
    };
    const RunResult first = run(" /OUTFILE COVB='" + covb + "'");
    ASSERT_EQ(first.fExit, 0) << first.fErr;
    // When the model already has a CRITERIA subcommand, INITIAL is appended to it instead of
    // opening a second one.
    const bool newton = std::string_view(c.fModel).find("METHOD") != std::string_view::npos;
    const RunResult second = run(std::string(newton ? " INITIAL='" : " /CRITERIA INITIAL='") + covb + "'");
    ASSERT_EQ(second.fExit, 0) << second.fErr;
    const Fit a = ReadFit(first);
    const Fit b = ReadFit(second);
    EXPECT_GT(a.fLastIteration, c.fLastIteration);
    EXPECT_EQ(b.fLastIteration, c.fLastIteration);
    ASSERT_EQ(a.fvEstimates.size(), b.fvEstimates.size());
    for (std::size_t j = 0; j < a.fvEstimates.size(); ++j) {
      // Estimates that are NaN in the first fit are skipped.
      if (std::isnan(a.fvEstimates[j])) continue;
      // Relative tolerance of 1e-7 with a floor of 1, so estimates below 1 in size are allowed
      // 1e-7.
      EXPECT_NEAR(b.fvEstimates[j], a.fvEstimates[j], 1e-7 * std::max(1.0, std::fabs(a.fvEstimates[j]))) << j;
    }
    // The matrix file's dictionary carries the labels.
    const json dictionary = json::parse(ReadFile(dir.File("covb.json")));
    // rfind with a position of 0 returns 0 only when the label starts with the prefix.
    EXPECT_EQ(dictionary["label"].get<std::string>().rfind("Covariances of Parameter Estimates (", 0), 0u);
  }
}

} // namespace
