// Faults a user meets and what korvel says about them: each message names
// what is wrong (the unknown option, the line ends of the file, the line and
// variable of a NUL byte, the number of values a list needs, the subject
// with two cases of the same measurement, the variable that left every case
// out), with the documented exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli_test_util.h"

namespace {

using namespace clitest;

// One fault scenario. The data file is always written, even when empty, but only fArgs that are
// exactly "@data" point to it.
struct ProblemCase {
  const char* fName;
  std::string fData;                // the data file's bytes ("" for none)
  std::vector<std::string> fArgs;   // "@data" stands for the data file
  // The cases use 2 for faults in the arguments or the file's bytes, 1 when the analysis cannot
  // run, and 0 when only one split group is empty.
  int fExit;
  // Each expected line must equal a line of standard error exactly, not merely occur inside one.
  std::vector<std::string> fLines;  // whole lines of standard error, each present
  std::vector<std::string> fAbsent; // texts that must not appear on standard error
};

// Two subjects measured at visits 1 to 3; subject 1 has visit 2 twice in
// the duplicate case.
const std::string kVisits = "id,visit,y,x\n1,1,2,0.1\n1,2,3,0.4\n1,3,1,0.2\n2,1,0,0.9\n2,2,4,0.3\n2,3,2,0.5\n";
const std::string kVisitTwice = "id,visit,y,x\n2,1,0,0.9\n1,1,2,0.1\n1,2,3,0.4\n2,2,4,0.3\n1,2,1,0.2\n2,3,2,0.5\n";

// Cases with no expected lines are checked only through fAbsent; their exact lines are checked in
// the test at the end. The NUL data is built with length 17, so the embedded \x00 is kept in the
// string. FIXED needs 3 values for 3 measurements, the lower triangle of a 3 × 3 matrix. The
// weight 0.2 rounds to 0, so no case has a valid weight.
const std::vector<ProblemCase> kCases{
    {"UnknownOptionWithoutData", "", {"--bogus"}, 2,
     {"Error: The following argument was not expected: --bogus"}, {"--data is required"}},
    {"UnknownOptionWithData", "y\n1\n", {"--data", "@data", "--bogus", "--command", "KORVEL y /MODEL."}, 2,
     {"Error: The following argument was not expected: --bogus"}, {}},
    {"NoDataOption", "", {"--command", "KORVEL y /MODEL."}, 2,
     {"Error: --data is required: name the data file with --data FILE.csv."}, {}},
    {"OldMacLineEnds", "low,age,lwt\r0,19,182\r1,33,155\r",
     {"--data", "@data", "--command", "KORVEL low WITH lwt /MODEL lwt."}, 2,
     {}, {"is not a valid variable name"}},
    {"NulByteInANumber", std::string("y,x\n1,2\n2,3\x00\n3,5\n", 17),
     {"--data", "@data", "--command", "KORVEL y WITH x /MODEL x."}, 2,
     {}, {"must be numeric"}},
    {"FixedCorrelationOneValueForThreeMeasurements", kVisits,
     {"--data", "@data", "--command",
      "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON /REPEATED SUBJECT=id WITHINSUBJECT=visit "
      "CORRTYPE=FIXED(0.5)."},
     1,
     {"Error: The specified list of numbers defining a fixed working correlation matrix is invalid.",
      "Note: The working correlation has 3 measurements, so CORRTYPE=FIXED needs 3 values (its lower triangle, "
      "row by row); the list has 1."},
     {}},
    {"InitialListOneShort", kVisits,
     {"--data", "@data", "--command", "KORVEL y WITH x /MODEL x LINK=LOG /CRITERIA INITIAL=1 0.5."}, 1,
     {"Note: The model needs 3 initial values: one per parameter in the order of the Parameter Estimates table "
      "(2, redundant ones included), then the scale; the list has 2."},
     {}},
    {"InitialListWithoutScale", kVisits,
     {"--data", "@data", "--command", "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON /CRITERIA INITIAL=1 0.5 1."}, 1,
     {"Note: The model needs 2 initial values: one per parameter in the order of the Parameter Estimates table, "
      "redundant ones included; the list has 3."},
     {}},
    {"SameVisitTwiceSorted", kVisitTwice,
     {"--data", "@data", "--command",
      "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON /REPEATED SUBJECT=id WITHINSUBJECT=visit."},
     1,
     {"Note: Cases 3 and 5 of the data file belong to the same subject (id = 1) and have the same "
      "within-subject values (visit = 2)."},
     {}},
    {"NoValidCaseForOneVariable", "y,x,z\n1,,2\n2,,\n3,,4\n",
     {"--data", "@data", "--command", "KORVEL y WITH x z /MODEL x z."}, 1,
     {"Error: There are no valid cases for this analysis.",
      "Note: Of the 3 cases, 3 have a missing value of x and 1 of z."},
     {"Note: There are no valid cases"}},
    {"NoValidCaseForTheWeight", "y,x,w\n1,2,0\n2,3,\n3,4,0.2\n",
     {"--data", "@data", "--weight", "w", "--command", "KORVEL y WITH x /MODEL x."}, 1,
     {"Error: There are no valid cases for this analysis.",
      "Note: Of the 3 cases, 3 have a frequency weight that is missing or rounds to 0 or less."},
     {}},
    {"NoValidCaseInOneSplitGroup", "g,y,x\na,1,1\na,2,2\na,4,3\na,3,5\nb,1,\nb,2,\n",
     {"--data", "@data", "--split", "g", "--command", "KORVEL y WITH x /MODEL x."}, 0,
     {"Warning: There are no valid cases in split g = b.", "Note: Of the 2 cases of split g = b, 2 have a "
                                                           "missing value of x."},
     {}},
};

// Splits at '\n' without producing a trailing empty line: "a\nb\n" gives {"a","b"} and "" gives
// none. Inner empty lines and any '\r' are kept as they are.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

class ProblemMessages : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(ProblemMessages, NameWhatIsWrong) {
  const ProblemCase& c = GetParam();
  ScratchDir dir;
  // The data file is written even when fData is empty; for example, the unknown-option case runs
  // without --data.
  const std::string data = dir.Write("data.csv", c.fData);
  // --no-progress comes first, and only arguments that are exactly "@data" are replaced by the
  // written path.
  std::vector<std::string> args{"--no-progress"};
  for (const std::string& a : c.fArgs) args.push_back(a == "@data" ? data : a);
  const RunResult run = RunKorvel(args, dir);
  EXPECT_EQ(run.fExit, c.fExit) << run.fErr;
  const std::vector<std::string> lines = Lines(run.fErr);
  for (const std::string& expected : c.fLines) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected << "\n--- stderr:\n"
                                                                           << run.fErr;
  }
  // Absent texts are searched as substrings anywhere in standard error, not line by line.
  for (const std::string& absent : c.fAbsent) EXPECT_EQ(run.fErr.find(absent), std::string::npos) << run.fErr;
}

INSTANTIATE_TEST_SUITE_P(Cases, ProblemMessages, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.fName); });

// The file-level faults name the file and say what to do, in one error line.
TEST(ProblemMessages, LineEndsAndNulBytesAreLocated) {
  ScratchDir dir;
  // These are the same bytes as the OldMacLineEnds case. The expected error line names the path
  // twice: where the fault is and in the conversion example.
  const std::string mac = dir.Write("mac.csv", "low,age,lwt\r0,19,182\r1,33,155\r");
  const RunResult macRun = RunKorvel({"--no-progress", "--data", mac, "--command", "KORVEL low WITH lwt /MODEL lwt."}, dir);
  ASSERT_EQ(macRun.ErrorLines().size(), 1u) << macRun.fErr;
  EXPECT_EQ(macRun.ErrorLines()[0], "Error: " + mac +
                                        ": the lines of the file end with a carriage return alone (the line end of "
                                        "old Mac OS files); lines must end with LF or CR LF. Convert the file first "
                                        "(for example: tr '\\r' '\\n' < " + mac + " > converted.csv).");
  const std::string nul = dir.Write("nul.csv", std::string("y,x\n1,2\n2,3\x00\n3,5\n", 17));
  const RunResult nulRun = RunKorvel({"--no-progress", "--data", nul, "--command", "KORVEL y WITH x /MODEL x."}, dir);
  ASSERT_EQ(nulRun.ErrorLines().size(), 1u) << nulRun.fErr;
  EXPECT_EQ(nulRun.ErrorLines()[0], "Error: " + nul +
                                        ", line 3, variable x: the value holds a NUL byte (byte 2 is 0x00); a CSV "
                                        "data file is UTF-8 text without NUL bytes (is it a binary file, or text "
                                        "saved as UTF-16?).");
}

} // namespace
