// Syntax files: several commands, each ending with a period at the end of a
// line; comments from a '*' line to the next line ending with a period;
// positions in messages are positions in the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_test_util.h"

namespace {

using namespace clitest;

// Eight rows with both levels of g, counts from 0 to 4 and a numeric x, so Poisson, negative
// binomial and factor-only models can all be fitted; every test that calls RunSyntax reads this
// same file.
constexpr const char* kData = "y,g,x\n1,0,0.5\n2,1,1.5\n0,0,2\n2,1,1\n3,0,0.2\n0,1,0.1\n4,0,3\n3,1,2.5\n";

// Writes the data and the syntax into the scratch directory and passes the syntax file as a bare
// word after the options, with no --command; `extra` goes after that word, so a test that needs a
// flag before the file builds its own argument list.
RunResult RunSyntax(const ScratchDir& dir, const std::string& syntax, std::vector<std::string> extra = {}) {
  std::vector<std::string> args{"--data", dir.Write("d.csv", kData), "--format", "json", "--no-progress",
                                dir.Write("commands.sps", syntax)};
  args.insert(args.end(), extra.begin(), extra.end());
  return RunKorvel(args, dir);
}

TEST(SyntaxFile, CommandsAndCommentsWithPeriodsInside) {
  ScratchDir dir;
  // A '*' comment whose first line ends in "model.xml" and runs on to the next line; a command
  // ending in " ." after three lines; a one-line comment; a command whose period is followed by
  // spaces and "\r\n"; and a last command with no period before the end of the file, which is
  // still run.
  const RunResult run = RunSyntax(dir,
                                  "* A comment that spans lines: its period in 1.5 or model.xml\n"
                                  "  does not end it, the one at the end of this line does.\n"
                                  "\n"
                                  "KORVEL y BY g WITH x\n"
                                  "  /MODEL g x DISTRIBUTION=POISSON\n"
                                  "  /CRITERIA CILEVEL=90.5 .\n"
                                  "*Another comment.\n"
                                  "KORVEL y WITH x /MODEL x DISTRIBUTION=NEGBIN(MLE) /PRINT SOLUTION.   \r\n"
                                  "KORVEL y BY g /MODEL g DISTRIBUTION=POISSON /PRINT FIT\n");
  ASSERT_EQ(run.fExit, 0) << run.fErr;
  const json document = ParseDocument(run.fOut);
  // The second command prints only SOLUTION and the third only FIT, so two estimate tables and two
  // fit tables mean all three commands ran.
  EXPECT_EQ(Tables(document, "ParameterEstimates").size(), 2u);
  EXPECT_EQ(Tables(document, "GoodnessOfFit").size(), 2u);
  const std::vector<json> estimates = Tables(document, "ParameterEstimates");
  // Column returns -1 when no column has that label path, so `>= 0` checks that CILEVEL=90.5
  // reached the first command and that the second one went back to 95%.
  EXPECT_GE(Column(estimates[0], "Lower", "90.5% Wald Confidence Interval"), 0) << estimates[0]["columns"].dump();
  EXPECT_GE(Column(estimates[1], "Lower", "95% Wald Confidence Interval"), 0) << estimates[1]["columns"].dump();
}

TEST(SyntaxFile, AllCommandsRunAndTheFailedOneIsNamedByItsLine) {
  ScratchDir dir;
  const RunResult run = RunSyntax(dir,
                                  "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON.\n"
                                  "\n"
                                  "KORVEL y WITH x\n"
                                  "  /MODEL x DISTRIBUTION=POISON.\n"
                                  "KORVEL y BY g /MODEL g DISTRIBUTION=POISSON.\n");
  // A failed command gives status 1; the usage errors below give 2.
  EXPECT_EQ(run.fExit, 1);
  const std::vector<std::string> errors = run.ErrorLines();
  ASSERT_EQ(errors.size(), 1u) << run.fErr;
  EXPECT_NE(errors[0].find("line 4"), std::string::npos) << errors[0];
  // The others ran; standard output still carries the document.
  EXPECT_EQ(Tables(ParseDocument(run.fOut), "ParameterEstimates").size(), 2u);
}

TEST(SyntaxFile, EmptyOrOnlyCommentsIsAUsageError) {
  ScratchDir dir;
  // A single comment followed by blank lines: nothing left to run.
  const RunResult run = RunSyntax(dir, "* nothing to run here.\n\n");
  EXPECT_EQ(run.fExit, 2);
  ASSERT_EQ(run.ErrorLines().size(), 1u) << run.fErr;
  EXPECT_NE(run.ErrorLines()[0].find("holds no command"), std::string::npos);
}

TEST(SyntaxFile, SplitNamesBeforeTheSyntaxFile) {
  // Without --command the last word after --split is the syntax file.
  ScratchDir dir;
  const std::string data = dir.Write("d.csv", "r,y,x\na,1,0.5\na,2,1.5\na,0,2\na,3,1\nb,3,0.2\nb,0,0.1\nb,4,3\nb,2,1\n");
  const std::string syntax = dir.Write("s.sps", "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON.\n");
  // --split takes one variable, r, and the next word is the syntax file; the data hold two runs of
  // r, a and b, so there is one estimate table for each.
  const RunResult run = RunKorvel({"--data", data, "--format", "json", "--no-progress", "--split", "r", syntax}, dir);
  ASSERT_EQ(run.fExit, 0) << run.fErr;
  EXPECT_EQ(Tables(ParseDocument(run.fOut), "ParameterEstimates").size(), 2u);
}

} // namespace
