// OUTFILE MODEL and PARAMETER through the program: the PMML document of each
// fit, read back by the test scorer (a standard consumer written from the
// PMML 4.3 definition of GeneralRegressionModel, tests/support/pmml_scorer.h),
// reproduces the model's own predictions for every case of the data set:
// the SAVE MEANPRED values of the same run (the mean; events/trials: trials
// × the probability; the probability of the modelled category; or the
// cumulative probabilities of an ordinal model). Every document validates
// against the PMML 4.3 schema.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/pmml_schema.h"
#include "../support/pmml_scorer.h"
#include "cli_test_util.h"

namespace {

using namespace clitest;
using pmmltest::Case;
using pmmltest::Scorer;

// The rows of a CSV file of numbers, as text by name (an empty cell is absent).
std::vector<Case> ReadCases(const std::string& path) {
  // Reads the first line as the header of names and splits every line at each comma, with no
  // handling of quotes. If the file cannot be opened, the first getline fails, the header is empty
  // and an empty vector comes back; the caller's ASSERT_FALSE on the result then stops the test.
  std::ifstream in(path);
  std::string line;
  std::vector<std::string> names;
  std::getline(in, line);
  std::stringstream header(line);
  for (std::string cell; std::getline(header, cell, ',');) names.push_back(cell);
  std::vector<Case> cases;
  while (std::getline(in, line)) {
    // Blank lines, such as one at the end of the file, are skipped so that they add no empty Case.
    if (line.empty()) continue;
    Case c;
    std::stringstream row(line);
    size_t i = 0;
    // Cells past the header's width are dropped. A short row leaves its later names absent. For
    // example, header "a,b,c" and row "1,,3" give {a:"1", c:"3"}.
    for (std::string cell; std::getline(row, cell, ',') && i < names.size(); ++i) {
      if (!cell.empty()) c[names[i]] = cell;
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

// One row of the parameterised suite. fName becomes the gtest test name, so it must be unique and
// made of letters, digits or underscores.
struct PmmlCase {
  const char* fName;
  const char* fData;     // under tests/data
  std::string fCommand;  // "@model" stands for the model file's path
  // Frequency weight variable, passed as --weight when not "". It must point to a string, because
  // the test reads its first character.
  const char* fWeight;
  // Split variable, passed as --split when not "". With a split the program writes one numbered
  // model file per group instead of the plain name.
  const char* fSplit;
  bool fbOrdinal;        // the saved values are cumulative probabilities
};

// Replaces the first "@model" (6 characters) with the path. If the command lacks the token, find
// gives npos and std::string::replace throws std::out_of_range.
std::string WithModelPath(std::string command, const std::string& path) {
  const size_t at = command.find("@model");
  return command.replace(at, 6, path);
}

// Built once on first use. Every command has /SAVE MEANPRED and an /OUTFILE to '@model'.
// EventsTrialsCLogLog alone writes OUTFILE PARAMETER, so the test expects no PCovMatrix in its
// document.
const std::vector<PmmlCase>& Cases() {
  static const std::vector<PmmlCase> cases{
      {"PoissonOffsetVariable", "reference/insurance.csv",
       "KORVEL Claims BY District Group Age /MODEL District Group Age OFFSET=logHolders DISTRIBUTION=POISSON "
       "LINK=LOG /SAVE MEANPRED /OUTFILE MODEL='@model'.",
       "", "", false},
      {"LogisticFactorsAndCovariates", "reference/birthwt.csv",
       "KORVEL low (REFERENCE=FIRST) BY race smoke ht WITH age lwt /MODEL race smoke ht age lwt "
       "DISTRIBUTION=BINOMIAL LINK=LOGIT /SAVE MEANPRED /OUTFILE MODEL='@model'.",
       "", "", false},
      {"EventsTrialsCLogLog", "reference/esoph.csv",
       "KORVEL ncases OF ntrials BY agegp alcgp tobgp /MODEL agegp alcgp tobgp DISTRIBUTION=BINOMIAL "
       "LINK=CLOGLOG /SAVE MEANPRED /OUTFILE PARAMETER='@model'.",
       "", "", false},
      {"GammaPowerWithSquareAndInteraction", "reference/cats.csv",
       "KORVEL Hwt BY Sex WITH Bwt /MODEL Sex Bwt Bwt*Bwt Sex*Bwt DISTRIBUTION=GAMMA LINK=POWER(-1) "
       "/SAVE MEANPRED /OUTFILE MODEL='@model'.",
       "", "", false},
      {"NegativeBinomialKEstimated", "reference/quine.csv",
       "KORVEL Days BY Eth Sex Age Lrn /MODEL Eth Sex Age Lrn DISTRIBUTION=NEGBIN(MLE) LINK=LOG "
       "/SAVE MEANPRED /OUTFILE MODEL='@model'.",
       "", "", false},
      {"OrdinalCumulativeLogitWeighted", "reference/housing.csv",
       "KORVEL Sat BY Infl Type Cont /MODEL Infl Type Cont DISTRIBUTION=MULTINOMIAL LINK=CUMLOGIT "
       "/SAVE MEANPRED /OUTFILE MODEL='@model'.",
       "Freq", "", true},
      {"OrdinalCumulativeProbitOffsetAndCovariate", "pmml/housing_offset.csv",
       "KORVEL Sat BY Infl Type WITH Cont /MODEL Infl Type Cont OFFSET=shift DISTRIBUTION=MULTINOMIAL "
       "LINK=CUMPROBIT /SAVE MEANPRED /OUTFILE MODEL='@model'.",
       "Freq", "", true},
      {"SplitFiles", "reference/insurance.csv",
       "KORVEL Claims BY Group Age /MODEL Group Age OFFSET=logHolders DISTRIBUTION=POISSON LINK=LOG "
       "/SAVE MEANPRED /OUTFILE MODEL='@model'.",
       "", "District", false},
      {"RedundantParameter", "reference/warpbreaks_aliased.csv",
       "KORVEL breaks BY wool tension WITH x /MODEL wool tension x DISTRIBUTION=POISSON LINK=LOG "
       "/SAVE MEANPRED /OUTFILE MODEL='@model'.",
       "", "", false},
      {"GEEBinomialExchangeable", "reference/gee_binomial_exchangeable_respiratory.csv",
       "KORVEL outcome (REFERENCE=FIRST) BY treat sex WITH age baseline /MODEL treat sex age baseline "
       "DISTRIBUTION=BINOMIAL LINK=LOGIT /REPEATED SUBJECT=center id WITHINSUBJECT=visit CORRTYPE=EXCHANGEABLE "
       "/SAVE MEANPRED /OUTFILE MODEL='@model'.",
       "", "", false},
      {"GEEOrdinalExchangeable", "reference/gee_ordinal_exchangeable_koch.csv",
       "KORVEL y BY trt WITH day /MODEL trt day DISTRIBUTION=MULTINOMIAL LINK=CUMLOGIT "
       "/REPEATED SUBJECT=id WITHINSUBJECT=wave CORRTYPE=EXCHANGEABLE /SAVE MEANPRED /OUTFILE MODEL='@model'.",
       "", "", true},
  };
  return cases;
}

class PmmlExport : public ::testing::TestWithParam<PmmlCase> {};

// Runs one fit, reads the saved predictions back, and scores every case with each written PMML
// document. Each scored value must be within a relative 1e-12 of the saved one.
TEST_P(PmmlExport, ConsumerReproducesTheSavedPredictions) {
  const PmmlCase& pc = GetParam();
  ScratchDir dir;
  const std::string model = dir.File("model.xml");
  const std::string saved = dir.File("saved.csv");
  // JSON output lets the tables be parsed. --save-data writes the MEANPRED columns to saved.csv,
  // and these are the values the scorer must reproduce.
  std::vector<std::string> args{"--data",        TestData(pc.fData),
                                "--format",      "json",
                                "--no-progress", "--save-data",
                                saved,           "--command",
                                WithModelPath(pc.fCommand, model)};
  if (*pc.fWeight != '\0') args.insert(args.end(), {"--weight", pc.fWeight});
  if (*pc.fSplit != '\0') args.insert(args.end(), {"--split", pc.fSplit});
  const RunResult run = RunKorvel(args, dir);
  ASSERT_EQ(run.fExit, 0) << run.fErr;
  // A clean fit is required; any warning line fails the case and shows standard error.
  EXPECT_TRUE(run.WarningLines().empty()) << run.fErr;
  // There is one ParameterEstimates table per split group, or one without a split. The loop below
  // uses this count as the number of model files.
  const std::vector<json> tables = Tables(ParseDocument(run.fOut), "ParameterEstimates");
  ASSERT_FALSE(tables.empty());

  // The saved values: MeanPredicted, or CumMeanPredicted_1 .. _(c-1).
  const std::vector<Case> cases = ReadCases(saved);
  ASSERT_FALSE(cases.empty());
  std::vector<std::string> columns;
  if (pc.fbOrdinal) {
    // Counts consecutive CumMeanPredicted_j columns from j = 1, looking only at the first case, up
    // to the first name it lacks. For example, a case holding _1 and _2 but no _3 gives two
    // columns.
    for (int j = 1; cases.front().count("CumMeanPredicted_" + std::to_string(j)) != 0; ++j) {
      columns.push_back("CumMeanPredicted_" + std::to_string(j));
    }
  } else {
    columns.push_back("MeanPredicted");
  }
  ASSERT_FALSE(columns.empty());

  // The worst relative difference seen, printed at the end as a summary and not asserted.
  double largest = 0.0;
  // Counts every value compared, across all groups. It is checked against columns × cases below.
  size_t compared = 0;
  for (size_t g = 0; g < tables.size(); ++g) {
    const bool split = *pc.fSplit != '\0';
    // Group g (from 0) maps to model_split<g+1>.xml, so the tables must come in the same order as
    // the file numbers.
    const std::string file = split ? dir.File("model_split" + std::to_string(g + 1) + ".xml") : model;
    SCOPED_TRACE(file);
    const Scorer scorer(file);
    // A binary classification document must name category "1" as the modelled target. Ordinal
    // documents are exempt.
    if (scorer.FunctionName() == "classification" && !pc.fbOrdinal) EXPECT_EQ(scorer.CellTarget(), "1");
    // A GEE model's covariance is the robust one (the default of REPEATED);
    // a non-multinomial GEE model is named "GEE".
    const pugi::xml_node grm = scorer.Document().child("PMML").child("GeneralRegressionModel");
    // GEE is recognised from the command text alone.
    const bool gee = pc.fCommand.find("/REPEATED") != std::string::npos;
    // "GEE" is expected only for a non-ordinal GEE fit. Ordinal GEE fits and every ordinary fit
    // must say "QVRM".
    EXPECT_STREQ(grm.attribute("algorithmName").value(), gee && !pc.fbOrdinal ? "GEE" : "QVRM");
    // OUTFILE MODEL carries the covariance matrix, robust for GEE and model-based otherwise.
    // OUTFILE PARAMETER must write no PCovMatrix at all.
    if (pc.fCommand.find("OUTFILE MODEL") != std::string::npos) {
      EXPECT_STREQ(grm.child("PCovMatrix").attribute("type").value(), gee ? "robust" : "model");
    } else {
      EXPECT_FALSE(grm.child("PCovMatrix"));
    }
    for (const Case& c : cases) {
      // In a split run, cases of other groups are skipped by comparing the saved split cell with
      // the group's value in the table's "split" entry as text. c.at throws if a case has no split
      // cell.
      if (split && c.at(pc.fSplit) != tables[g]["split"][0]["value"].get<std::string>()) continue;
      const pmmltest::ScoredCase scored = scorer.Score(c);
      // An ordinal case yields the vector of cumulative probabilities, and any other case yields
      // its single value wrapped as one element, so both go through the same comparison.
      const std::vector<double> actual = pc.fbOrdinal ? scored.fvCumulative : std::vector<double>{scored.fValue};
      ASSERT_EQ(actual.size(), columns.size());
      for (size_t j = 0; j < columns.size(); ++j) {
        ASSERT_EQ(c.count(columns[j]), 1u) << "no saved " << columns[j];
        const double expected = std::stod(c.at(columns[j]));
        // Relative to |expected| but never below 1, so small values are compared absolutely. For
        // example, expected 250 and actual 250 + 1e-10 gives 4e-13 and passes. Expected 0.3 gives
        // a difference equal to the absolute error.
        const double difference = std::fabs(actual[j] - expected) / std::max(1.0, std::fabs(expected));
        largest = std::max(largest, difference);
        EXPECT_LT(difference, 1e-12) << "consumer " << actual[j] << ", saved " << expected;
        ++compared;
      }
    }
    // Each file, split or not, is also checked against the PMML 4.3 schema.
    EXPECT_VALID_PMML(file);
  }
  // With splits, the total matches only when the groups together take each case once, so no case
  // may be skipped by the group filter.
  EXPECT_EQ(compared, columns.size() * cases.size());
  std::cout << "[ PMML ] " << pc.fName << ": " << compared << " predictions, largest relative difference "
            << largest << '\n';
}

// ValuesIn copies each PmmlCase, and the lambda names each instance after fName.
INSTANTIATE_TEST_SUITE_P(Models, PmmlExport, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<PmmlCase>& info) { return info.param.fName; });

// Checks that split runs with OUTFILE PARAMETER name their files model_split1.xml to
// model_split4.xml in the Notes, write no covariance, and leave the plain name unwritten.
TEST(PmmlFiles, SplitFilesAreNumberedAndListedInTheNotes) {
  ScratchDir dir;
  const std::string model = dir.File("model.xml");
  const RunResult run = RunKorvel({"--data", TestData("reference/insurance.csv"), "--format", "json",
                                   "--no-progress", "--split", "District", "--command",
                                   "KORVEL Claims BY Group WITH Age /MODEL Group Age DISTRIBUTION=POISSON "
                                   "/OUTFILE PARAMETER='" + model + "'."},
                                  dir);
  ASSERT_EQ(run.fExit, 0) << run.fErr;
  std::vector<std::string> listed;
  // Collects the first cell of every "Parameter File" row across all Notes tables, in output
  // order.
  for (const json& notes : Tables(ParseDocument(run.fOut), "Notes")) {
    for (const json& row : notes["rows"]) {
      if (row["labels"].back() == "Parameter File") listed.push_back(row["cells"][0].get<std::string>());
    }
  }
  std::vector<std::string> expected;
  for (int g = 1; g <= 4; ++g) expected.push_back(dir.File("model_split" + std::to_string(g) + ".xml"));
  // The vector comparison checks order as well as contents, so the files must be listed in group
  // order.
  EXPECT_EQ(listed, expected);
  for (const std::string& file : expected) {
    const Scorer scorer(file);
    EXPECT_FALSE(scorer.Document().child("PMML").child("GeneralRegressionModel").child("PCovMatrix"));
  }
  // Only the numbered files may exist; a file of the plain name fails the test.
  EXPECT_FALSE(std::ifstream(model).good()) << "no file of the plain name under split files";
}

// Checks the DataDictionary written from a variable dictionary. It covers UTF-8 labels, value
// labels, a string value declared missing, and a nominal covariate.
TEST(PmmlFiles, DictionaryLabelsAndMissingValuesInUTF8) {
  ScratchDir dir;
  // Ten cases. West appears only in the last one and is declared missing in the dictionary below,
  // so that case drops out of the fit.
  const std::string data = dir.Write("shops.csv",
                                     "count,region,size\n3,Nord,1.5\n5,Süd,2.5\n2,Nord,0.5\n7,Süd,3.0\n4,Ost,2.0\n"
                                     "6,Ost,2.5\n1,Nord,0.2\n8,Süd,3.5\n2,Ost,1.0\n9,West,4.0\n");
  const std::string dictionary = dir.Write("shops.json", R"({"variables": [
      {"name": "count", "type": "numeric", "label": "Anzahl der Käufe", "measure": "scale"},
      {"name": "region", "type": "string", "width": 8, "label": "Region",
       "value_labels": {"Süd": "Süden", "Nord": "Norden"}, "missing": {"values": ["West"]}},
      {"name": "size", "type": "numeric", "label": "Größe", "measure": "nominal"}]})");
  const std::string model = dir.File("shops.xml");
  const RunResult run =
      RunKorvel({"--data", data, "--dictionary", dictionary, "--format", "json", "--no-progress", "--command",
                 "KORVEL count BY region WITH size /MODEL region size DISTRIBUTION=POISSON /OUTFILE MODEL='" + model +
                     "'."},
                dir);
  ASSERT_EQ(run.fExit, 0) << run.fErr;
  const std::string text = ReadFile(model);
  // rfind with position 0 only matches at the start, so the file must begin with exactly this
  // declaration.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
  // The label's non-ASCII characters must appear as raw UTF-8 in the file text, not escaped.
  EXPECT_NE(text.find("Anzahl der Käufe"), std::string::npos);

  const Scorer scorer(model);
  const pugi::xml_node dictionaryNode = scorer.Document().child("PMML").child("DataDictionary");
  const pugi::xml_node region = dictionaryNode.find_child_by_attribute("DataField", "name", "region");
  EXPECT_STREQ(region.attribute("optype").value(), "categorical");
  EXPECT_STREQ(region.attribute("dataType").value(), "string");
  std::vector<std::string> values;
  // Each Value is joined as value|displayValue|property. A missing attribute gives an empty part,
  // as for Ost, which has no value label.
  for (const pugi::xml_node value : region.children("Value")) {
    values.push_back(std::string(value.attribute("value").value()) + "|" + value.attribute("displayValue").value() +
                     "|" + value.attribute("property").value());
  }
  // The valid categories in the model's (ascending) order; the excluded West
  // cases give no valid category, West is declared missing.
  EXPECT_EQ(values, (std::vector<std::string>{"Nord|Norden|valid", "Ost||valid", "Süd|Süden|valid",
                                              "West||missing"}));
  // A covariate the dictionary calls nominal is continuous in the model.
  const pugi::xml_node size = dictionaryNode.find_child_by_attribute("DataField", "name", "size");
  EXPECT_STREQ(size.attribute("optype").value(), "continuous");
  EXPECT_STREQ(size.attribute("displayName").value(), "Größe");
  // The schema check also covers the non-ASCII text.
  EXPECT_VALID_PMML(model);
}

TEST(PmmlFiles, AFileThatCannotBeWrittenIsAnErrorAndTheTablesStay) {
  // A path in a directory that does not exist, and the run's own data file:
  // an error naming the file, the tables shown, the data file untouched.
  ScratchDir dir;
  const std::string dataText = ReadFile(TestData("reference/insurance.csv"));
  // A scratch copy of the data is used, so a write to the data file's own path could change it,
  // and its text can be compared afterwards.
  const std::string data = dir.Write("insurance.csv", dataText);
  for (const std::string& model : {dir.File("no-such-directory/model.xml"), data}) {
    SCOPED_TRACE(model);
    const RunResult run = RunKorvel({"--data", data, "--format", "json", "--no-progress", "--command",
                                     "KORVEL Claims BY District WITH Age /MODEL District Age DISTRIBUTION=POISSON "
                                     "/OUTFILE MODEL='" + model + "'."},
                                    dir);
    EXPECT_EQ(run.fExit, 1);
    const std::vector<std::string> errors = run.ErrorLines();
    // Exactly two error lines are expected: the general message, then a line naming the path that
    // failed.
    ASSERT_EQ(errors.size(), 2u) << run.fErr;
    EXPECT_NE(errors[0].find("An output file could not be written"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find(model), std::string::npos) << errors[1];
    // The failed write still leaves the fit's tables in the output.
    EXPECT_EQ(Tables(ParseDocument(run.fOut), "ParameterEstimates").size(), 1u);
    EXPECT_EQ(ReadFile(data), dataText);
  }
}

} // namespace
