// SIGTERM and SIGHUP end a run as Ctrl-C does: the run stops at its next
// poll, removes its temporary files (the record file in --temp-dir, the
// temporaries beside the output files), leaves an earlier output file and
// data set as they were, and ends with one message and the status a shell
// gives a program ended by that signal.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "cli_test_util.h"

namespace {

using namespace clitest;
namespace fs = std::filesystem;

struct StopCase {
  const char* fName;
  int fSignal;
  int fExit;
  const char* fMessage;  // a part of the one error line
};

class StopSignals : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopSignals, StopCleanUpAndKeepEarlierFiles) {
  const StopCase& c = GetParam();
  ScratchDir dir;
  // A fit that takes several seconds: 400,000 cases, an estimated negative
  // binomial k and 80 parameters.
  const std::string data = dir.File("big.csv");
  {
    std::ofstream out(data);
    out << "y,g,x\n";
    for (int i = 0; i < 400000; ++i) out << i % 7 << ',' << i % 40 << ',' << (i % 1000) / 1000.0 << '\n';
  }
  const fs::path temp = dir.Path() / "tmp";
  fs::create_directory(temp);
  const fs::path results = dir.Path() / "results";
  fs::create_directory(results);
  const std::string output = (results / "out.json").string();
  const std::string saved = (results / "saved.csv").string();
  const std::string covb = (results / "cov.csv").string();
  for (const std::string& file : {output, saved, covb}) std::ofstream(file) << "earlier " << file << '\n';

  const pid_t pid = Start({"--data", data, "--temp-dir", temp.string(), "--output", output, "--save-data", saved,
                           "--format", "json", "--no-progress", "--command",
                           "KORVEL y BY g WITH x /MODEL g x g*x DISTRIBUTION=NEGBIN(MLE) /SAVE MEANPRED "
                           "/OUTFILE COVB='" + covb + "'."},
                          dir);
  ASSERT_GT(pid, 0);
  // Well into the run: the data are read and the record file is written.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_EQ(::kill(pid, c.fSignal), 0);
  const RunResult run = Wait(pid, dir);

  EXPECT_EQ(run.fSignal, 0);
  EXPECT_EQ(run.fExit, c.fExit) << run.fErr;
  const std::vector<std::string> errors = run.ErrorLines();
  ASSERT_EQ(errors.size(), 1u) << run.fErr;
  EXPECT_NE(errors[0].find(c.fMessage), std::string::npos) << errors[0];
  EXPECT_TRUE(fs::is_empty(temp));
  // The earlier files, and nothing else, in the results' directory.
  for (const std::string& file : {output, saved, covb}) EXPECT_EQ(ReadFile(file), "earlier " + file + "\n");
  int nFiles = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(results)) ++nFiles;
  EXPECT_EQ(nFiles, 3);
  EXPECT_TRUE(run.fOut.empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignals,
                         ::testing::Values(StopCase{"SIGTERM", SIGTERM, 143, "SIGTERM"},
                                           StopCase{"SIGHUP", SIGHUP, 129, "SIGHUP"}),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return info.param.fName; });

} // namespace
