// Where the program's output goes when the path is not a plain file: a
// symbolic link is written through (the link stays, the file it names gets
// the new contents, with its permissions), a device, a named pipe or a
// descriptor of the process is written in place (and stays what it was), and
// a failed write, standard output included, is a message and status 1.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cli_test_util.h"
#include "korvel_test_paths.h"

extern char** environ;

namespace {

using namespace clitest;
namespace fs = std::filesystem;

constexpr const char* kData =
    "y,x\n0,0.1\n1,0.4\n1,0.5\n2,0.9\n3,1.2\n2,1.3\n4,1.7\n5,2.0\n3,2.2\n6,2.6\n7,2.9\n5,3.1\n";

// A Poisson fit that writes every kind of file: the document (--output), the
// data set with its dictionary (--save-data), the matrix file with its
// dictionary (OUTFILE COVB) and the model (OUTFILE MODEL).
std::vector<std::string> Args(const ScratchDir& dir, const std::string& output, const std::string& saved,
                              const std::string& covb, const std::string& model) {
  std::vector<std::string> args{"--data", dir.Write("d.csv", kData), "--format", "json", "--no-progress"};
  if (!output.empty()) args.insert(args.end(), {"--output", output});
  if (!saved.empty()) args.insert(args.end(), {"--save-data", saved});
  std::string command = "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON LINK=LOG /SAVE MEANPRED";
  if (!covb.empty() || !model.empty()) command += " /OUTFILE";
  if (!covb.empty()) command += " COVB='" + covb + "'";
  if (!model.empty()) command += " MODEL='" + model + "'";
  args.insert(args.end(), {"--command", command + "."});
  return args;
}

// The files of a directory whose names start with '.' (temporaries).
std::vector<std::string> HiddenFiles(const fs::path& dir) {
  std::vector<std::string> hidden;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".") && name != ".stdout" && name != ".stderr") hidden.push_back(name);
  }
  return hidden;
}

bool IsLinkTo(const std::string& link, const std::string& target) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(link, ec)) && fs::read_symlink(link, ec) == target;
}

// Every output through a link to a file in another directory: the links
// stay links to the same names, the files they name are replaced with the
// new contents and keep their permissions, and no temporary is left in
// either directory.
TEST(OutputThroughLinks, TheLinkStaysAndItsTargetIsReplaced) {
  ScratchDir dir;
  const fs::path elsewhere = dir.Path() / "elsewhere";
  fs::create_directory(elsewhere);
  struct Target {
    std::string fLink;
    std::string fFile;
  };
  const std::vector<Target> targets{{"out.json", "doc.json"}, {"saved.csv", "data.csv"},
                                    {"saved.json", "data.json"}, {"cov.csv", "matrix.csv"},
                                    {"cov.json", "matrix.json"}, {"model.xml", "pmml.xml"}};
  for (const Target& t : targets) {
    const std::string file = (elsewhere / t.fFile).string();
    std::ofstream(file) << "earlier contents\n";
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(file, dir.File(t.fLink));
  }
  const RunResult run =
      RunKorvel(Args(dir, dir.File("out.json"), dir.File("saved.csv"), dir.File("cov.csv"), dir.File("model.xml")), dir);
  ASSERT_EQ(run.fExit, 0) << run.fErr;
  for (const Target& t : targets) {
    const std::string file = (elsewhere / t.fFile).string();
    SCOPED_TRACE(t.fLink);
    EXPECT_TRUE(IsLinkTo(dir.File(t.fLink), file));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    const std::string text = ReadFile(file);
    EXPECT_EQ(text.find("earlier contents"), std::string::npos);
    EXPECT_FALSE(text.empty());
  }
  // The new contents are the run's: the document parses, the data set has
  // the saved variable, the model is a PMML document.
  const json document = ParseDocument(ReadFile((elsewhere / "doc.json").string()));
  EXPECT_FALSE(Tables(document, "ParameterEstimates").empty());
  EXPECT_NE(ReadFile((elsewhere / "data.csv").string()).find("MeanPredicted"), std::string::npos);
  EXPECT_NE(ReadFile((elsewhere / "pmml.xml").string()).find("<PMML"), std::string::npos);
  EXPECT_TRUE(HiddenFiles(dir.Path()).empty());
  EXPECT_TRUE(HiddenFiles(elsewhere).empty());
}

// A link to a file that does not exist yet (through a relative link, and a
// link to a link): the file is made where the links lead.
TEST(OutputThroughLinks, ALinkToNoFileMakesTheFile) {
  ScratchDir dir;
  fs::create_directory(dir.Path() / "sub");
  fs::create_symlink("sub/second", dir.File("first"));        // relative to the link's directory
  fs::create_symlink("doc.json", dir.Path() / "sub" / "second");
  const RunResult run = RunKorvel(Args(dir, dir.File("first"), "", "", ""), dir);
  ASSERT_EQ(run.fExit, 0) << run.fErr;
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.File("first"))));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.Path() / "sub" / "second")));
  const std::string file = (dir.Path() / "sub" / "doc.json").string();
  ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
  EXPECT_FALSE(Tables(ParseDocument(ReadFile(file)), "ParameterEstimates").empty());
}

// A loop of links is no file: refused before anything runs.
TEST(OutputThroughLinks, ALoopOfLinksIsRefused) {
  ScratchDir dir;
  fs::create_symlink("b", dir.File("a"));
  fs::create_symlink("a", dir.File("b"));
  const RunResult run = RunKorvel(Args(dir, dir.File("a"), "", "", ""), dir);
  EXPECT_EQ(run.fExit, 2);
  ASSERT_EQ(run.ErrorLines().size(), 1u) << run.fErr;
  EXPECT_NE(run.ErrorLines()[0].find(dir.File("a")), std::string::npos) << run.fErr;
  EXPECT_TRUE(IsLinkTo(dir.File("a"), "b"));
  EXPECT_TRUE(IsLinkTo(dir.File("b"), "a"));
}

// Device nodes made in the test's own directory, with the numbers of the
// system's null device (1, 3: takes every byte) and full device (1, 7: every
// write fails with ENOSPC). Making them needs root.
class DeviceTargets : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "making device nodes needs root";
    fNull = fDir.File("null-device");
    fFull = fDir.File("full-device");
    if (::mknod(fNull.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
        ::mknod(fFull.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
      GTEST_SKIP() << "cannot make device nodes here: " << std::strerror(errno);
    }
    // A file system mounted without devices refuses to open them.
    const int fd = ::open(fNull.c_str(), O_WRONLY);
    if (fd < 0) GTEST_SKIP() << "device nodes cannot be opened here: " << std::strerror(errno);
    ::close(fd);
  }
  bool IsDevice(const std::string& path, unsigned minor) const {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode) && ::major(info.st_rdev) == 1 &&
           ::minor(info.st_rdev) == minor;
  }

  ScratchDir fDir;
  std::string fNull;
  std::string fFull;
};

// Each output to the null device: the run succeeds and the device is still
// the device (a rename would have left a regular file in its place).
TEST_F(DeviceTargets, AWritableDeviceIsWrittenInPlace) {
  struct Case {
    const char* fName;
    std::vector<std::string> fArgs;
  };
  const std::vector<Case> cases{{"--output", Args(fDir, fNull, "", "", "")},
                                {"--save-data", Args(fDir, "", fNull, "", "")},
                                {"OUTFILE COVB", Args(fDir, "", "", fNull, "")},
                                {"OUTFILE MODEL", Args(fDir, "", "", "", fNull)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fName);
    const RunResult run = RunKorvel(c.fArgs, fDir);
    EXPECT_EQ(run.fExit, 0) << run.fErr;
    EXPECT_TRUE(IsDevice(fNull, 3));
    EXPECT_TRUE(HiddenFiles(fDir.Path()).empty());
  }
}

// Each output to the full device: one error naming the device and the
// system's reason, status 1, the device unchanged, no temporary left.
TEST_F(DeviceTargets, AFailingDeviceIsAnErrorAndStaysADevice) {
  struct Case {
    const char* fName;
    std::vector<std::string> fArgs;
  };
  const std::vector<Case> cases{{"--output", Args(fDir, fFull, "", "", "")},
                                {"--save-data", Args(fDir, "", fFull, "", "")},
                                {"OUTFILE COVB", Args(fDir, "", "", fFull, "")},
                                {"OUTFILE MODEL", Args(fDir, "", "", "", fFull)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fName);
    const RunResult run = RunKorvel(c.fArgs, fDir);
    EXPECT_EQ(run.fExit, 1) << run.fErr;
    bool named = false;
    for (const std::string& line : run.ErrorLines()) {
      named = named || (line.find(fFull) != std::string::npos &&
                        line.find(std::strerror(ENOSPC)) != std::string::npos);
    }
    EXPECT_TRUE(named) << run.fErr;
    EXPECT_TRUE(IsDevice(fFull, 7));
    EXPECT_TRUE(HiddenFiles(fDir.Path()).empty());
  }
}

// A named pipe: a reader gets the whole document through it, and the pipe is
// still a pipe.
TEST(PipeTarget, ANamedPipeIsWrittenInPlace) {
  ScratchDir dir;
  const std::string fifo = dir.File("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  // The test holds a writer's end of its own, so that the reader's open
  // never waits and its end of file comes only when the test lets go, after
  // the program: a program that never opened the pipe cannot leave it waiting.
  const int held = ::open(fifo.c_str(), O_RDWR);
  ASSERT_GE(held, 0) << std::strerror(errno);
  std::string received;
  std::thread reader([&] {
    std::ifstream in(fifo, std::ios::binary);
    received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  });
  const RunResult run = RunKorvel(Args(dir, fifo, "", "", ""), dir);
  ::close(held);
  reader.join();
  ASSERT_EQ(run.fExit, 0) << run.fErr;
  struct stat info {};
  ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_FALSE(Tables(ParseDocument(received), "ParameterEstimates").empty());
  EXPECT_TRUE(HiddenFiles(dir.Path()).empty());
}

// A link to a descriptor of the process, made as the system makes
// /dev/stdout (a link to /proc/self/fd/1) but in the test's own directory, so
// that a program that renamed over it would replace nothing of the system's:
// the output goes to wherever standard output goes (here the file the test
// made), which stays the file it was, and the link stays a link.
TEST(StandardOutputTarget, ALinkToTheStandardOutputDescriptorWritesThere) {
  ScratchDir dir;
  const std::string link = dir.File("stdout-link");
  fs::create_symlink("/proc/self/fd/1", link);
  const RunResult run = RunKorvel(Args(dir, link, "", "", ""), dir);
  ASSERT_EQ(run.fExit, 0) << run.fErr;
  EXPECT_FALSE(Tables(ParseDocument(run.fOut), "ParameterEstimates").empty());
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.File(".stdout"))));
  EXPECT_TRUE(IsLinkTo(link, "/proc/self/fd/1"));
  EXPECT_TRUE(HiddenFiles(dir.Path()).empty());
}

// korvel with standard output on the full device (opened for writing only):
// the exit status and the message on standard error.
RunResult RunToFullDevice(std::vector<std::string> args, const ScratchDir& dir) {
  std::vector<std::string> argv{KORVEL_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargs;
  for (std::string& a : argv) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string err = dir.File(".stderr");
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  RunResult r;
  const int rc = posix_spawn(&pid, cargs[0], &actions, nullptr, cargs.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return r;
  int status = 0;
  if (::waitpid(pid, &status, 0) == pid) {
    if (WIFEXITED(status)) r.fExit = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.fSignal = WTERMSIG(status);
  }
  r.fErr = ReadFile(err);
  return r;
}

// Standard output that cannot be written: the document of a run, and the
// short texts of --version and --help; each is one error with the system's
// reason and status 1 (not 0, as if the output had arrived).
TEST(StandardOutputFailure, IsAnErrorAndStatusOne) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full on this system";
  ScratchDir dir;
  const std::vector<std::vector<std::string>> cases{Args(dir, "", "", "", ""), {"--version"}, {"--help"}};
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args[0]);
    const RunResult run = RunToFullDevice(args, dir);
    EXPECT_EQ(run.fSignal, 0);
    EXPECT_EQ(run.fExit, 1) << run.fErr;
    const std::vector<std::string> errors = run.ErrorLines();
    ASSERT_EQ(errors.size(), 1u) << run.fErr;
    EXPECT_NE(errors[0].find("standard output"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(std::strerror(ENOSPC)), std::string::npos) << errors[0];
  }
}

} // namespace
