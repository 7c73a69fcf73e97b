// A data file that another process shortens while korvel reads it: the run
// ends with one error naming the file and saying it changed while it was
// read (status 2, as for any data file that cannot be read), never with
// SIGBUS. The test waits until the file is mapped into the program's memory
// (its name appears in /proc/PID/maps) and then empties it.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cli_test_util.h"

namespace {

using namespace clitest;

bool IsMapped(pid_t pid, const std::string& path) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0) return true;
  }
  return false;
}

TEST(ChangedInput, ADataFileShortenedWhileReadIsAnErrorNotASignal) {
  ScratchDir dir;
  const std::string data = dir.File("data.csv");
  {
    std::ofstream file(data);
    file << "y,x,z\n";
    for (int i = 0; i < 8000000; ++i) file << i % 5 << ',' << (i % 1000) * 0.001 << ',' << i % 3 << '\n';
  }
  const std::string canonical = std::filesystem::canonical(data).string();
  const pid_t pid = Start({"--data", data, "--format", "json", "--no-progress", "--command",
                           "KORVEL y WITH x z /MODEL x z DISTRIBUTION=POISSON LINK=LOG."},
                          dir);
  ASSERT_GT(pid, 0);
  bool seen = false;
  // The program either maps the file or has ended; no time limit is needed.
  for (;;) {
    if (IsMapped(pid, canonical)) {
      seen = true;
      break;
    }
    if (::kill(pid, 0) != 0) break;
    // A zombie has no maps: the run is over.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string word;
    for (int i = 0; i < 3 && stat >> word; ++i) {}
    if (word == "Z") break;
  }
  if (seen) {
    ASSERT_EQ(::truncate(data.c_str(), 0), 0);
  }
  const RunResult run = Wait(pid, dir);
  if (!seen) GTEST_SKIP() << "the program read the file before the test saw it mapped";
  EXPECT_EQ(run.fSignal, 0) << run.fErr;
  EXPECT_EQ(run.fExit, 2) << run.fErr;
  const std::vector<std::string> errors = run.ErrorLines();
  ASSERT_EQ(errors.size(), 1u) << run.fErr;
  EXPECT_NE(errors[0].find(data + ": the file changed while it was read"), std::string::npos) << errors[0];
  EXPECT_TRUE(run.fOut.empty());
}

} // namespace
