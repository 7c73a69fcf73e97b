// Messages of a run as a user meets them: the case-validity warnings (once,
// naming the distribution), PRINT NONE, a data file without cases; each
// message on standard error and in the output document in the same order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_test_util.h"

namespace {

using namespace clitest;

// One row of the parameterized validity test. fName becomes the gtest name through the
// instantiation's lambda, so it may hold only letters, digits and underscores. fData is the whole
// CSV text, written to d.csv as it stands.
struct ValidityCase {
  const char* fName;
  const char* fData;
  const char* fCommand;
  const char* fExpected;  // in the one warning
};

// Ten cases each; one or two carry a value the response cannot take.
const std::vector<ValidityCase> kValidityCases{
    {"PoissonNegativeAndFraction", "y,x\n1,0.1\n2,0.4\n-1,0.3\n2.5,0.9\n3,1.2\n0,0.2\n4,1.5\n2,0.8\n5,1.9\n3,1.1\n",
     "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON.", "Poisson distribution"},
    {"NegativeBinomialNegative", "y,x\n1,0.1\n2,0.4\n-1,0.3\n2,0.9\n3,1.2\n0,0.2\n4,1.5\n2,0.8\n5,1.9\n3,1.1\n",
     "KORVEL y WITH x /MODEL x DISTRIBUTION=NEGBIN.", "negative binomial distribution"},
    {"GammaZero", "y,x\n1.5,0.1\n2.1,0.4\n0,0.3\n2.6,0.9\n3.2,1.2\n0.7,0.2\n4.4,1.5\n2.2,0.8\n5.1,1.9\n3.3,1.1\n",
     "KORVEL y WITH x /MODEL x DISTRIBUTION=GAMMA LINK=LOG.", "gamma distribution"},
    {"InverseGaussianNegative",
     "y,x\n1.5,0.1\n2.1,0.4\n-2,0.3\n2.6,0.9\n3.2,1.2\n0.7,0.2\n4.4,1.5\n2.2,0.8\n5.1,1.9\n3.3,1.1\n",
     "KORVEL y WITH x /MODEL x DISTRIBUTION=IGAUSS LINK=LOG.", "inverse Gaussian distribution"},
    {"TweedieNegative", "y,x\n1.5,0.1\n0,0.4\n-2,0.3\n2.6,0.9\n3.2,1.2\n0.7,0.2\n4.4,1.5\n0,0.8\n5.1,1.9\n3.3,1.1\n",
     "KORVEL y WITH x /MODEL x DISTRIBUTION=TWEEDIE(1.5) LINK=LOG.", "Tweedie distribution"},
    {"EventsAboveTrials", "e,t,x\n1,5,0.1\n2,5,0.4\n3,2,0.3\n2,6,0.9\n3,6,1.2\n0,4,0.2\n4,7,1.5\n2,5,0.8\n5,8,1.9\n3,5,1.1\n",
     "KORVEL e OF t WITH x /MODEL x.", "trials value"},
    {"EventsNegative", "e,t,x\n1,5,0.1\n2,5,0.4\n-1,2,0.3\n2,6,0.9\n3,6,1.2\n0,4,0.2\n4,7,1.5\n2,5,0.8\n5,8,1.9\n3,5,1.1\n",
     "KORVEL e OF t WITH x /MODEL x.", "events value"},
    {"EventsAboveFixedTrials", "e,x\n1,0.1\n2,0.4\n11,0.3\n2,0.9\n3,1.2\n0,0.2\n4,1.5\n2,0.8\n5,1.9\n3,1.1\n",
     "KORVEL e OF 10 WITH x /MODEL x.", "fixed number of trials"},
};

class CaseValidity : public ::testing::TestWithParam<ValidityCase> {};

// A data set can hold two refused values (PoissonNegativeAndFraction has -1 and 2.5), yet exactly
// one warning line is required. So the warning is counted per command, not per case, and both
// stderr and the document must agree on that single message.
TEST_P(CaseValidity, OneWarningNamingTheProblemAndTheOtherCasesFitted) {
  const ValidityCase& c = GetParam();
  ScratchDir dir;
  const RunResult run = RunKorvel(
      {"--data", dir.Write("d.csv", c.fData), "--format", "json", "--no-progress", "--command", c.fCommand}, dir);
  ASSERT_EQ(run.fExit, 0) << run.fErr;
  const std::vector<std::string> warnings = run.WarningLines();
  ASSERT_EQ(warnings.size(), 1u) << run.fErr;
  EXPECT_NE(warnings[0].find(c.fExpected), std::string::npos) << warnings[0];

  // The document keeps the warning text without the "Warning: " prefix that standard error adds.
  // Prepending it makes the comparison check that both places carry the same words.
  const json document = ParseDocument(run.fOut);
  const std::vector<json> inDocument = Messages(document, "warning");
  ASSERT_EQ(inDocument.size(), 1u);
  EXPECT_EQ("Warning: " + inDocument[0]["text"].get<std::string>(), warnings[0]);
  // The refused cases are excluded; the model is fitted on the others.
  const std::vector<json> cps = Tables(document, "CaseProcessingSummary");
  ASSERT_EQ(cps.size(), 1u);
  // The check is EXPECT_GE rather than an exact count because the rows refuse one or two cases
  // each. One ParameterEstimates table then shows that the fit still ran on the remaining cases.
  const double excluded = Cell(Row(cps[0], "Excluded"), Column(cps[0], "N"));
  EXPECT_GE(excluded, 1.0);
  EXPECT_EQ(Tables(document, "ParameterEstimates").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Responses, CaseValidity, ::testing::ValuesIn(kValidityCases),
                         [](const ::testing::TestParamInfo<ValidityCase>& info) { return info.param.fName; });

// Group a holds y = -1, group c holds 3.5, and group b is valid. Warnings are expected only for a
// and c, in that order, each naming its group and the Poisson distribution. Three estimate tables
// show that every group is still fitted, the clean one included.
TEST(CaseValidity, EachSplitGroupGetsItsOwnWarning) {
  ScratchDir dir;
  const std::string data = dir.Write("d.csv",
                                     "grp,y,x\n"
                                     "a,1,0.1\na,2,0.4\na,-1,0.3\na,2,0.9\na,3,1.2\na,0,0.2\n"
                                     "b,4,1.5\nb,2,0.8\nb,5,1.9\nb,3,1.1\nb,1,0.5\nb,2,0.7\n"
                                     "c,1,0.1\nc,2,0.4\nc,3.5,0.3\nc,2,0.9\nc,3,1.2\nc,0,0.2\n");
  const RunResult run = RunKorvel({"--data", data, "--split", "grp", "--no-progress", "--format", "json",
                                   "--command", "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON."},
                                  dir);
  ASSERT_EQ(run.fExit, 0) << run.fErr;
  const std::vector<std::string> warnings = run.WarningLines();
  ASSERT_EQ(warnings.size(), 2u) << run.fErr;
  EXPECT_NE(warnings[0].find("grp = a"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[1].find("grp = c"), std::string::npos) << warnings[1];
  for (const std::string& w : warnings) EXPECT_NE(w.find("Poisson"), std::string::npos) << w;
  EXPECT_EQ(Tables(ParseDocument(run.fOut), "ParameterEstimates").size(), 3u);
}

// Under /PRINT NONE, every table item in the document must have the id Notes. The count of 1 also
// fails if the Notes table itself is missing.
TEST(PrintNone, OnlyTheNotes) {
  ScratchDir dir;
  const RunResult run =
      RunKorvel({"--data", TestData("reference/insurance.csv"), "--format", "json", "--no-progress", "--command",
                 "KORVEL Claims BY Group /MODEL Group DISTRIBUTION=POISSON /PRINT NONE."},
                dir);
  ASSERT_EQ(run.fExit, 0) << run.fErr;
  EXPECT_TRUE(run.ErrorLines().empty()) << run.fErr;
  const json document = ParseDocument(run.fOut);
  int tables = 0;
  for (const json& item : document["output"]) {
    if (item["kind"] == "table") {
      EXPECT_EQ(item["id"], "Notes");
      ++tables;
    }
  }
  EXPECT_EQ(tables, 1);
}

// The data file has a header line and no cases. The run must fail with status 1, create no
// --output file, and print nothing on standard output.
TEST(EmptyData, NoValidCasesAndStatusOne) {
  ScratchDir dir;
  const std::string output = dir.File("out.json");
  const RunResult run = RunKorvel({"--data", dir.Write("empty.csv", "y,x\n"), "--format", "json", "--output",
                                   output, "--no-progress", "--command", "KORVEL y WITH x /MODEL x."},
                                  dir);
  EXPECT_EQ(run.fExit, 1);
  EXPECT_NE(run.fErr.find("There are no valid cases for this analysis."), std::string::npos) << run.fErr;
  EXPECT_FALSE(std::filesystem::exists(output));
  EXPECT_TRUE(run.fOut.empty());
}

TEST(Messages, StandardErrorAndDocumentInTheSameOrder) {
  // A syntax warning of the first command, a case warning of the second.
  ScratchDir dir;
  const std::string syntax = dir.Write("two.sps",
                                       "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON /PRINT NONE.\n"
                                       "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON.\n");
  // Both commands read kValidityCases[0]'s data, so each one meets the refused Poisson values. The
  // first also has /PRINT NONE, which brings the extra warning counted below.
  const RunResult run = RunKorvel({"--data", dir.Write("d.csv", kValidityCases[0].fData), "--format", "json",
                                   "--no-progress", syntax},
                                  dir);
  ASSERT_EQ(run.fExit, 0) << run.fErr;
  const std::vector<json> messages = Messages(ParseDocument(run.fOut), "warning");
  const std::vector<std::string> lines = run.WarningLines();
  ASSERT_EQ(messages.size(), 3u) << run.fErr;  // no tables, invalid cases twice (once per command)
  ASSERT_EQ(lines.size(), messages.size());
  // Comparing index by index checks the order as well as the text. A warning that appears early on
  // standard error and late in the document fails here.
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], "Warning: " + messages[i]["text"].get<std::string>());
}

TEST(Progress, OneLineOnStandardErrorErasedBeforeEachMessage) {
  ScratchDir dir;
  // --progress replaces the --no-progress used elsewhere, so standard error carries the live
  // progress line that later messages must erase.
  const RunResult run = RunKorvel({"--data", dir.Write("d.csv", kValidityCases[0].fData), "--format", "json",
                                   "--progress", "--command", "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON."},
                                  dir);
  ASSERT_EQ(run.fExit, 0) << run.fErr;
  EXPECT_NE(run.fErr.find("korvel: running"), std::string::npos) << run.fErr;
  // A message starts on a clean line: the progress line was erased first.
  const std::string erase = "\r\x1b[K";
  const size_t warning = run.fErr.find("Warning: ");
  ASSERT_NE(warning, std::string::npos);
  // This guards the substr below. A warning found at an index smaller than the erase length would
  // otherwise underflow the start position.
  ASSERT_GE(warning, erase.size());
  EXPECT_EQ(run.fErr.substr(warning - erase.size(), erase.size()), erase);
  // The display ends erased, and nothing of it reaches standard output.
  EXPECT_TRUE(run.fErr.ends_with(erase) || run.fErr.ends_with("\n")) << run.fErr;
  EXPECT_EQ(run.fOut.find('\r'), std::string::npos);
  // Parsing standard output again checks that the progress display left the JSON document whole.
  ParseDocument(run.fOut);
}

} // namespace
