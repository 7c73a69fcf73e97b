// Bad input as a user meets it: one clear message, the documented exit
// status, and no output file (an earlier file of the same name is left as
// it was). Usage errors end with status 2 before anything runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli_test_util.h"
#include "korvel_test_paths.h"

namespace {

using namespace clitest;

// Seven cases: y holds counts, s is a string with values a and b, and x is numeric. Several tests
// reuse this data.
constexpr const char* kData = "y,s,x\n1,a,0.5\n2,b,1.5\n0,a,2\n2,b,1\n3,a,0.2\n0,b,0.1\n4,a,3\n";

struct BadInput {
  const char* fName;
  std::vector<std::string> fArgs;  // "@data" is the good data file, "@dir/" a path in the scratch directory
  // Expected exit status. In the table below, file, option and data problems give 2 and command
  // errors give 1.
  int fExit;
  const char* fExpected;  // in the one error line
};

const std::vector<BadInput> kBadInputs{
    {"MissingDataFile", {"--data", "@dir/nosuch.csv", "--command", "KORVEL y /MODEL."}, 2, "nosuch.csv"},
    {"MalformedCsv", {"--data", "@dir/quote.csv", "--command", "KORVEL y /MODEL."}, 2, "line 3"},
    {"NotANumberInANumericVariable",
     {"--data", "@dir/text.csv", "--dictionary", "@dir/text.json", "--command", "KORVEL y /MODEL."},
     2,
     "variable y"},
    {"BadDictionary", {"--data", "@data", "--dictionary", "@dir/broken.json", "--command", "KORVEL y /MODEL."}, 2,
     "broken.json"},
    {"SyntaxError", {"--data", "@data", "--command", "KORVEL y WITH x /MODEL x DISTRIBUTION=POISON."}, 1, "POISON"},
    {"UnknownVariable", {"--data", "@data", "--command", "KORVEL nosuch WITH x /MODEL x."}, 1, "nosuch"},
    {"StringDependentForPoisson", {"--data", "@data", "--command", "KORVEL s WITH x /MODEL x DISTRIBUTION=POISSON."},
     1, "numeric"},
    {"NotAKorvelCommand", {"--data", "@data", "--command", "REGRESSION y WITH x."}, 1, "KORVEL"},
    {"UnterminatedLiteral", {"--data", "@data", "--command", "KORVEL y /OUTFILE MODEL='m.xml."}, 1, "line 1"},
    {"NoCommand", {"--data", "@data"}, 2, "--command"},
    {"CommandAndSyntaxFile", {"--data", "@data", "--command", "KORVEL y /MODEL.", "@dir/x.sps"}, 2, ""},
    {"UnknownOption", {"--data", "@data", "--colour", "--command", "KORVEL y /MODEL."}, 2, "colour"},
    {"BadFormat", {"--data", "@data", "--format", "pdf", "--command", "KORVEL y /MODEL."}, 2, "pdf"},
    {"UnknownWeight", {"--data", "@data", "--weight", "w", "--command", "KORVEL y /MODEL."}, 2, "'w'"},
    {"StringWeight", {"--data", "@data", "--weight", "s", "--command", "KORVEL y /MODEL."}, 2, "numeric"},
    {"BadDelimiter", {"--data", "@data", "--delimiter", "ab", "--command", "KORVEL y /MODEL."}, 2, "ab"},
    {"InfiniteValue", {"--data", "@dir/inf.csv", "--command", "KORVEL y WITH x /MODEL x."}, 2,
     "inf.csv, line 3, variable x: \"-Inf\" is an infinite value"},
    {"OutOfRangeValue", {"--data", "@dir/huge.csv", "--command", "KORVEL y WITH x /MODEL x."}, 2,
     "huge.csv, line 2, variable y: the number 1e400 is out of range"},
    {"QuoteInMissingValueWord", {"--data", "@data", "--na-values", "NA,\"x", "--command", "KORVEL y /MODEL."}, 2,
     "\"\"x\" holds a quote"},
    {"MissingSyntaxFile", {"--data", "@data", "@dir/nosuch.sps"}, 2, "nosuch.sps"},
    {"SaveDataOverTheDataFile",
     {"--data", "@dir/data.csv", "--save-data", "@dir/data.csv", "--command", "KORVEL y /MODEL."},
     2,
     "never overwrites"},
    {"SavedDictionaryOverTheDictionary",
     {"--data", "@data", "--dictionary", "@dir/text.json", "--save-data", "@dir/text.csv",
      "--command", "KORVEL y /MODEL."},
     2,
     "never overwrites"},
    {"OutputDirectoryMissing",
     {"--data", "@data", "--output", "@dir/no/such/dir/out.txt", "--command", "KORVEL y /MODEL."},
     2,
     "no/such/dir"},
};

// Each parameter runs in its own fresh scratch directory.
class BadInputs : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputs, OneMessageTheStatusAndNoOutputFile) {
  const BadInput& c = GetParam();
  ScratchDir dir;
  const std::string data = dir.Write("data.csv", kData);
  dir.Write("quote.csv", "y,x\n1,2\n\"3,4\n");
  dir.Write("inf.csv", "y,x\n1,2\n2,-Inf\n3,4\n");
  dir.Write("huge.csv", "y,x\n1e400,2\n2,3\n3,4\n");
  dir.Write("text.csv", "y,x\n1,2\nabc,4\n");
  dir.Write("text.json", R"({"variables": [{"name": "y", "type": "numeric"}]})");
  dir.Write("broken.json", R"({"variables": [{"name": "y", "type": "numeric"})");
  dir.Write("x.sps", "KORVEL y /MODEL.\n");
  // An earlier output file must stay as it was.
  const std::string output = dir.Write("out.json", "earlier");

  std::vector<std::string> args;
  // Placeholders are replaced before the run. "@data" becomes the good data file, and "@dir/name"
  // becomes a path in the scratch directory, with substr(5) dropping the prefix.
  for (const std::string& a : c.fArgs) {
    if (a == "@data") {
      args.push_back(data);
    } else if (a.starts_with("@dir/")) {
      args.push_back(dir.File(a.substr(5)));
    } else {
      args.push_back(a);
    }
  }
  // Cases that give their own --output, such as the missing directory, do not get out.json. It is
  // still checked afterwards and must remain untouched.
  if (std::find(args.begin(), args.end(), "--output") == args.end()) args.insert(args.end(), {"--output", output});
  args.push_back("--no-progress");

  const RunResult run = RunKorvel(args, dir);
  EXPECT_EQ(run.fExit, c.fExit) << run.fErr;
  const std::vector<std::string> errors = run.ErrorLines();
  // There must be exactly one error line; further error lines fail the test even when one of them
  // holds the expected text.
  ASSERT_EQ(errors.size(), 1u) << run.fErr;
  EXPECT_NE(errors[0].find(c.fExpected), std::string::npos) << errors[0];
  EXPECT_EQ(ReadFile(output), "earlier");
  // A failed run writes nothing to stdout either.
  EXPECT_TRUE(run.fOut.empty()) << run.fOut.substr(0, 200);
  // Nothing but the scratch files themselves: no temporary left behind.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_FALSE(name.starts_with(".out.json")) << name;
  }
}

// Each case's fName becomes the test name, so names must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BadInputs, ::testing::ValuesIn(kBadInputs),
                         [](const ::testing::TestParamInfo<BadInput>& info) { return info.param.fName; });

TEST(OutputFile, WrittenWholeWhenEveryCommandSucceeded) {
  ScratchDir dir;
  const std::string output = dir.Write("out.json", "earlier");
  const RunResult run =
      RunKorvel({"--data", dir.Write("d.csv", kData), "--format", "json", "--output", output, "--no-progress",
                 "--command", "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON."},
                dir);
  ASSERT_EQ(run.fExit, 0) << run.fErr;
  // With --output, stdout stays empty and the whole document replaces "earlier" in the file.
  EXPECT_TRUE(run.fOut.empty());
  const json document = ParseDocument(ReadFile(output));
  EXPECT_EQ(Tables(document, "ParameterEstimates").size(), 1u);
}

TEST(OutputFile, NotWrittenWhenOneOfSeveralCommandsFails) {
  ScratchDir dir;
  const std::string output = dir.File("out.json");
  // The second command names an unknown variable, after a first command that succeeds.
  const std::string syntax = dir.Write("s.sps",
                                       "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON.\n"
                                       "KORVEL y WITH nosuch /MODEL nosuch.\n"
                                       "KORVEL y WITH x /MODEL x.\n");
  const RunResult run = RunKorvel(
      {"--data", dir.Write("d.csv", kData), "--format", "json", "--output", output, "--no-progress", syntax}, dir);
  // One failure among several commands makes the exit status 1 and leaves no output file, even
  // though the first command's tables were produced.
  EXPECT_EQ(run.fExit, 1);
  EXPECT_EQ(run.ErrorLines().size(), 1u) << run.fErr;
  EXPECT_NE(run.fErr.find("was not written"), std::string::npos) << run.fErr;
  EXPECT_FALSE(std::filesystem::exists(output));
}

TEST(Formats, TextAndHtmlShowTheTables) {
  ScratchDir dir;
  // The dictionary supplies Group labels that contain "<". With no --format, the text output shows
  // the label as is.
  const std::vector<std::string> base{"--data", TestData("reference/insurance.csv"), "--dictionary",
                                      std::string(KORVEL_SOURCE_DIR) + "/examples/insurance.json", "--no-progress",
                                      "--command", "KORVEL Claims BY Group /MODEL Group DISTRIBUTION=POISSON."};
  std::vector<std::string> text = base;
  const RunResult plain = RunKorvel(text, dir);
  ASSERT_EQ(plain.fExit, 0) << plain.fErr;
  EXPECT_NE(plain.fOut.find("Parameter Estimates"), std::string::npos);
  EXPECT_NE(plain.fOut.find("[Group=<1 litre]"), std::string::npos);

  std::vector<std::string> html = base;
  html.insert(html.end(), {"--format", "html"});
  const RunResult page = RunKorvel(html, dir);
  ASSERT_EQ(page.fExit, 0) << page.fErr;
  EXPECT_NE(page.fOut.find("<html"), std::string::npos);
  EXPECT_NE(page.fOut.find("&lt;1 litre"), std::string::npos);
  // Together with the escaped form above, this shows that no unescaped "<1 litre" is left anywhere
  // in the page.
  EXPECT_EQ(page.fOut.find("<1 litre"), std::string::npos);
}

TEST(SaveData, WritesTheDataSetAndItsDictionary) {
  ScratchDir dir;
  const std::string saved = dir.File("saved.csv");
  const RunResult run = RunKorvel({"--data", dir.Write("d.csv", kData), "--save-data", saved, "--no-progress",
                                   "--format", "json", "--command", "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON."},
                                  dir);
  ASSERT_EQ(run.fExit, 0) << run.fErr;
  const std::string csv = ReadFile(saved);
  EXPECT_TRUE(csv.starts_with("y,s,x")) << csv;
  // The dictionary is written beside the saved data, with the same stem and a .json extension. s
  // is typed as a string.
  const json dictionary = json::parse(ReadFile(dir.File("saved.json")));
  ASSERT_EQ(dictionary["variables"].size(), 3u);
  EXPECT_EQ(dictionary["variables"][1]["type"], "string");
}

TEST(Delimiter, SemicolonAndTabDataGiveTheSameFit) {
  ScratchDir dir;
  const std::string command = "KORVEL y BY s WITH x /MODEL s x DISTRIBUTION=POISSON.";
  std::vector<json> estimates;
  for (const auto& [name, delimiter] : std::vector<std::pair<std::string, std::string>>{
           {"comma.csv", ","}, {"semicolon.csv", ";"}, {"tab.tsv", "tab"}}) {
    std::string text = kData;
    // "tab" maps to a tab character, and any other delimiter name uses its first character.
    const char separator = delimiter == "tab" ? '\t' : delimiter[0];
    // Replacing every comma works because no value in kData contains a comma.
    std::replace(text.begin(), text.end(), ',', separator);
    const RunResult run = RunKorvel({"--data", dir.Write(name, text), "--delimiter", delimiter, "--format", "json",
                                     "--no-progress", "--command", command},
                                    dir);
    ASSERT_EQ(run.fExit, 0) << name << run.fErr;
    const std::vector<json> tables = Tables(ParseDocument(run.fOut), "ParameterEstimates");
    ASSERT_EQ(tables.size(), 1u);
    estimates.push_back(tables[0]["rows"]);
  }
  // The same rows from all three files show that the delimiter changes only how the data is read.
  EXPECT_EQ(estimates[1], estimates[0]);
  EXPECT_EQ(estimates[2], estimates[0]);
}

} // namespace
