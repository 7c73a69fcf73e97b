// Ctrl-C: SIGINT stops the run at the next poll, cleans up (no record file
// left in the temporary directory, no output file) and ends with status 130
// and a message.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "cli_test_util.h"

namespace {

using namespace clitest;

TEST(Interrupt, StopsCleansUpAndSaysSo) {
  ScratchDir dir;
  // A fit that takes several seconds: 400,000 cases, an estimated negative
  // binomial k and 80 parameters.
  const std::string data = dir.File("big.csv");
  {
    std::ofstream out(data);
    out << "y,g,x\n";
    for (int i = 0; i < 400000; ++i) out << i % 7 << ',' << i % 40 << ',' << (i % 1000) / 1000.0 << '\n';
  }
  const std::filesystem::path temp = dir.Path() / "tmp";
  std::filesystem::create_directory(temp);
  const std::string output = dir.File("out.json");

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = Start({"--data", data, "--temp-dir", temp.string(), "--output", output, "--format", "json",
                           "--no-progress", "--command",
                           "KORVEL y BY g WITH x /MODEL g x g*x DISTRIBUTION=NEGBIN(MLE)."},
                          dir);
  ASSERT_GT(pid, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  ASSERT_EQ(::kill(pid, SIGINT), 0);
  const RunResult run = Wait(pid, dir);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  EXPECT_EQ(run.fSignal, 0);
  EXPECT_EQ(run.fExit, 130) << run.fErr;
  const std::vector<std::string> errors = run.ErrorLines();
  ASSERT_EQ(errors.size(), 1u) << run.fErr;
  EXPECT_NE(errors[0].find("stopped by the user"), std::string::npos) << errors[0];
  EXPECT_FALSE(std::filesystem::exists(output));
  EXPECT_TRUE(std::filesystem::is_empty(temp));
  EXPECT_TRUE(run.fOut.empty());
  // Not a timing assertion on speed: only that the run did not go on to the
  // end of the fit, which takes far longer than this.
  EXPECT_LT(seconds, 60.0);
}

} // namespace
