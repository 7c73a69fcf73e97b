// A run that cannot get the memory it needs (an address-space limit set in
// the child before it starts the program, as ulimit -v does) ends with one
// message that says what needed the memory and what the user can do, status
// 1, no result file and no temporary file left, never with a signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli_test_util.h"
#include "korvel_test_paths.h"

namespace {

using namespace clitest;
namespace fs = std::filesystem;

// korvel with its address space limited to `limitBytes`.
RunResult RunLimited(std::vector<std::string> args, const ScratchDir& dir, rlim_t limitBytes) {
  std::vector<std::string> argv{KORVEL_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargs;
  for (std::string& a : argv) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  const std::string out = dir.File(".stdout");
  const std::string err = dir.File(".stderr");
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only calls that are safe between fork and exec.
    const struct rlimit limit {limitBytes, limitBytes};
    const int in = ::open("/dev/null", O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0 || ::dup2(in, 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 ||
        ::setrlimit(RLIMIT_AS, &limit) != 0) {
      ::_exit(127);
    }
    ::execv(cargs[0], cargs.data());
    ::_exit(127);
  }
  RunResult r;
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid) {
    if (WIFEXITED(status)) r.fExit = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.fSignal = WTERMSIG(status);
  }
  r.fOut = ReadFile(out);
  r.fErr = ReadFile(err);
  return r;
}

struct MemoryCase {
  const char* fName;
  int fNCases;
  int fNVariables;        // y, then x1..; the factor g when fNLevels > 0
  int fNLevels;           // levels of g (0: no factor)
  const char* fCommand;
  rlim_t fLimit;
  std::vector<const char*> fvMessageParts;
};

class MemoryLimit : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(MemoryLimit, OneMessageStatusOneAndNoFiles) {
  const MemoryCase& c = GetParam();
  ScratchDir dir;
  const std::string data = dir.File("data.csv");
  {
    std::ofstream file(data);
    file << "y";
    for (int v = 1; v < c.fNVariables; ++v) file << (c.fNLevels > 0 && v == 1 ? ",g" : ",x" + std::to_string(v));
    file << '\n';
    for (int i = 0; i < c.fNCases; ++i) {
      file << (i * 7) % 5;
      for (int v = 1; v < c.fNVariables; ++v) file << ',' << (c.fNLevels > 0 && v == 1 ? i % c.fNLevels : (i + v) % 9);
      file << '\n';
    }
  }
  const fs::path temp = dir.Path() / "tmp";
  fs::create_directory(temp);
  const fs::path results = dir.Path() / "results";
  fs::create_directory(results);
  const std::string output = (results / "out.json").string();
  const std::string saved = (results / "saved.csv").string();
  std::ofstream(output) << "earlier\n";

  const RunResult run = RunLimited({"--data", data, "--temp-dir", temp.string(), "--output", output, "--save-data",
                                    saved, "--format", "json", "--no-progress", "--threads", "1", "--command",
                                    c.fCommand},
                                   dir, c.fLimit);
  EXPECT_EQ(run.fSignal, 0) << run.fErr;
  EXPECT_EQ(run.fExit, 1) << run.fErr;
  const std::vector<std::string> errors = run.ErrorLines();
  ASSERT_EQ(errors.size(), 1u) << run.fErr;
  EXPECT_TRUE(errors[0].starts_with("Error: Not enough memory: ")) << errors[0];
  for (const char* part : c.fvMessageParts) EXPECT_NE(errors[0].find(part), std::string::npos) << errors[0];
  EXPECT_EQ(ReadFile(output), "earlier\n");
  int nFiles = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(results)) ++nFiles;
  EXPECT_EQ(nFiles, 1);
  EXPECT_TRUE(fs::is_empty(temp));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MemoryLimit,
    ::testing::Values(
        // 2,000 numeric columns of 30,000 cases: 458 MB of doubles, under a
        // limit of 320 MB.
        MemoryCase{"DataSet", 30000, 2000, 0, "KORVEL y WITH x1 /MODEL x1 DISTRIBUTION=POISSON LINK=LOG.",
                   rlim_t{320} << 20,
                   {"the 30,000 cases of 2,000 variables of the data file", "need at least 457.8 MB, more than",
                    "limited to 320.0 MB", "fewer cases or variables"}},
        // A factor of 8,000 levels: every matrix of the model is 8,000 x
        // 8,000 (488 MB), under a limit of 400 MB.
        MemoryCase{"ModelMatrices", 16000, 2, 8000, "KORVEL y BY g /MODEL g DISTRIBUTION=POISSON LINK=LOG.",
                   rlim_t{400} << 20,
                   {"command 1 on 16,000 cases of 2 variables (1 thread for the data passes) needed a matrix of "
                    "8,001 by 8,001 values (488.4 MB), more than",
                    "limited to 400.0 MB", "fewer factor levels", "--threads 1"}}),
    [](const ::testing::TestParamInfo<MemoryCase>& info) { return info.param.fName; });

} // namespace
