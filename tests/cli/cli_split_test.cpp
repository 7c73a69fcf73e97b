// Split files through the program: one set of tables per run of equal split
// values, each the fit of that group alone; a group whose binomial dependent
// has one value gets its warning and no estimates while the others are fitted.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "cli_test_util.h"

namespace {

using namespace clitest;

constexpr const char* kCommand = "KORVEL y (REFERENCE=FIRST) BY g WITH x /MODEL g x DISTRIBUTION=BINOMIAL.";

// Rows of one group: a binary y that depends on x and a two-level factor g
// (deterministic, with both outcomes at every level unless `oneValued`).
std::string GroupRows(const std::string& region, int n, int shift, bool oneValued) {
  std::ostringstream rows;
  for (int i = 0; i < n; ++i) {
    const double x = std::sin(0.7 * i + shift) * 2.0;
    const int g = (i + shift) % 2;
    const int y = oneValued ? 0 : ((i * 7 + shift) % 5 < 2 + (x > 0 ? 1 : 0) + g ? 1 : 0);
    rows << region << ',' << y << ',' << g << ',' << x << '\n';
  }
  return rows.str();
}

std::vector<std::string> Args(const std::string& data, std::vector<std::string> extra) {
  std::vector<std::string> args{"--data", data, "--format", "json", "--no-progress", "--command", kCommand};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

TEST(Split, OneSetOfTablesPerGroupEachTheFitOfItsGroup) {
  ScratchDir dir;
  const std::string north = GroupRows("North", 60, 1, false);
  const std::string south = GroupRows("South", 50, 2, false);
  const std::string east = GroupRows("East", 45, 3, true);
  const std::string header = "region,y,g,x\n";
  const std::string all = dir.Write("all.csv", header + north + east + south);

  const RunResult run = RunKorvel(Args(all, {"--split", "region"}), dir);
  ASSERT_EQ(run.fExit, 0) << run.fErr;
  const json document = ParseDocument(run.fOut);

  // The one-valued group: its warning, in split form, once; the run's last
  // warning counts the group that was not fitted.
  const std::vector<std::string> warnings = run.WarningLines();
  ASSERT_EQ(warnings.size(), 2u) << run.fErr;
  EXPECT_NE(warnings[0].find("region = East"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("two"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[1].find("1 of the 3 split groups could not be fitted"), std::string::npos) << warnings[1];
  EXPECT_EQ(Messages(document, "warning").size(), 2u);

  const std::vector<json> estimates = Tables(document, "ParameterEstimates");
  ASSERT_EQ(estimates.size(), 2u);
  EXPECT_EQ(estimates[0]["split"], json::parse(R"([{"variable": "region", "value": "North"}])"));
  EXPECT_EQ(estimates[1]["split"], json::parse(R"([{"variable": "region", "value": "South"}])"));
  EXPECT_EQ(Tables(document, "GoodnessOfFit").size(), 2u);

  // Each group's estimates are those of the group fitted alone.
  const std::vector<std::string> groups{north, south};
  for (size_t k = 0; k < groups.size(); ++k) {
    const std::string alone = dir.Write("alone" + std::to_string(k) + ".csv", header + groups[k]);
    const RunResult single = RunKorvel(Args(alone, {}), dir);
    ASSERT_EQ(single.fExit, 0) << single.fErr;
    const std::vector<json> reference = Tables(ParseDocument(single.fOut), "ParameterEstimates");
    ASSERT_EQ(reference.size(), 1u);
    EXPECT_EQ(reference[0]["split"], json());
    EXPECT_EQ(estimates[k]["rows"], reference[0]["rows"]) << "group " << k;
  }
}

TEST(Split, GroupsAreRunsOfEqualValuesInDataOrder) {
  // The file is not sorted: North, South, North again makes three groups.
  ScratchDir dir;
  const std::string data = dir.Write("runs.csv", "region,y,g,x\n" + GroupRows("North", 40, 1, false) +
                                                     GroupRows("South", 40, 2, false) +
                                                     GroupRows("North", 40, 4, false));
  const RunResult run = RunKorvel(Args(data, {"--split", "region"}), dir);
  ASSERT_EQ(run.fExit, 0) << run.fErr;
  const std::vector<json> estimates = Tables(ParseDocument(run.fOut), "ParameterEstimates");
  ASSERT_EQ(estimates.size(), 3u);
  EXPECT_EQ(estimates[2]["split"][0]["value"], "North");
}

TEST(Split, UnknownSplitVariableIsAUsageError) {
  ScratchDir dir;
  const std::string data = dir.Write("d.csv", "region,y,g,x\n" + GroupRows("North", 20, 1, false));
  const RunResult run = RunKorvel(Args(data, {"--split", "nosuch"}), dir);
  EXPECT_EQ(run.fExit, 2);
  ASSERT_EQ(run.ErrorLines().size(), 1u) << run.fErr;
  EXPECT_NE(run.ErrorLines()[0].find("nosuch"), std::string::npos);
  EXPECT_TRUE(run.fOut.empty());
}

} // namespace
