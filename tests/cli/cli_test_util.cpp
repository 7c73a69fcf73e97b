/*
 * Runs the built program as a child process and turns what it leaves behind into values the tests
 * can check. Start spawns it with standard input from /dev/null and with standard output and error
 * sent to the files .stdout and .stderr in the scratch directory. Wait reaps the child and reads
 * those two files back, so a run must be collected before the next Start in the same directory
 * truncates them, and before the directory is removed. The JSON helpers take tables and messages
 * from the document's "output" array, then a column by its label path, a row by its last label and
 * a cell as a number.
 */
#include "cli_test_util.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>
#include "korvel_test_paths.h"

// The test's own environment, passed on to the child by posix_spawn.
extern char** environ;

namespace clitest {

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "korvel-cli-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the buffer itself, so the pattern must be a writable string and
  // not a literal.
  const char* made = ::mkdtemp(pattern.data());
  if (made == nullptr) throw std::runtime_error("mkdtemp failed");
  fPath = made;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when the removal fails.
  std::filesystem::remove_all(fPath, ec);
}

std::string ScratchDir::Write(std::string_view name, std::string_view text) const {
  const std::string path = File(name);
  // Binary mode writes the text byte for byte, including the "\r\n" endings that some syntax tests
  // depend on.
  std::ofstream out(path, std::ios::binary);
  out << text;
  return path;
}

namespace {

// Keeps, in their order, the lines that begin with `prefix`; getline has already removed each
// '\n'.
std::vector<std::string> LinesStartingWith(const std::string& text, std::string_view prefix) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(prefix)) lines.push_back(line);
  }
  return lines;
}

} // namespace

std::vector<std::string> RunResult::ErrorLines() const { return LinesStartingWith(fErr, "Error: "); }
std::vector<std::string> RunResult::WarningLines() const { return LinesStartingWith(fErr, "Warning: "); }

pid_t Start(const std::vector<std::string>& args, const ScratchDir& dir) {
  std::vector<std::string> argv{KORVEL_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargs;
  // The char pointers point into the strings in `argv`, so `argv` must outlive the posix_spawn
  // call; the null entry ends the argument list, as exec-style calls require.
  for (std::string& a : argv) cargs.push_back(a.data());
  cargs.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string out = dir.File(".stdout");
  const std::string err = dir.File(".stderr");
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // O_TRUNC makes each run start from empty capture files, not from the output of a run before it.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, cargs[0], &actions, nullptr, cargs.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // On failure -1 goes back to the caller; Wait then skips waitpid and still reads the files,
  // leaving fExit at -1.
  if (rc != 0) return -1;
  return pid;
}

RunResult Wait(pid_t pid, const ScratchDir& dir) {
  RunResult r;
  int status = 0;
  // Unless this child is reaped, fExit stays -1 and fSignal stays 0.
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid) {
    if (WIFEXITED(status)) r.fExit = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.fSignal = WTERMSIG(status);
  }
  r.fOut = ReadFile(dir.File(".stdout"));
  r.fErr = ReadFile(dir.File(".stderr"));
  return r;
}

RunResult RunKorvel(const std::vector<std::string>& args, const ScratchDir& dir) { return Wait(Start(args, dir), dir); }

RunResult RunOnReference(std::string_view data, std::string_view command, std::string_view weight,
                         const ScratchDir& dir) {
  std::vector<std::string> args{"--data", TestData(std::string("reference/").append(data)), "--format", "json",
                                "--no-progress", "--command", std::string(command)};
  // The flag and its value go in together, and only when a weight is named.
  if (!weight.empty()) args.insert(args.end(), {"--weight", std::string(weight)});
  return RunKorvel(args, dir);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string TestData(std::string_view relative) { return std::string(KORVEL_TEST_DATA) + "/" + std::string(relative); }

std::string Example(const char* file) { return std::string(KORVEL_SOURCE_DIR) + "/examples/" + file; }

std::map<std::string, std::vector<double>> ReadNumbers(const std::string& path) {
  std::map<std::string, std::vector<double>> columns;
  std::istringstream in(ReadFile(path));
  std::string line;
  std::getline(in, line);
  std::vector<std::string> names;
  std::istringstream header(line);
  // The header line gives the column names, split at commas.
  for (std::string name; std::getline(header, name, ',');) names.push_back(name);
  while (std::getline(in, line)) {
    // The added comma lets a trailing empty field still be read. Example: header "a,b,c" and row
    // "1,,x" give 1 for a, NaN for b (empty) and NaN for c (text); a field missing from a short
    // row also reads as empty, so it gives NaN.
    std::istringstream row(line + ",");
    std::string cell;
    for (const std::string& name : names) {
      std::getline(row, cell, ',');
      char* end = nullptr;
      const double value = std::strtod(cell.c_str(), &end);
      // strtod must use up the whole cell: for "2.5" `end` reaches the terminator, while for
      // "2.5x" it stops at 'x' and the value becomes NaN.
      columns[name].push_back(cell.empty() || *end != '\0' ? std::nan("") : value);
    }
  }
  return columns;
}

json ParseDocument(const std::string& text) {
  // With exceptions turned off, text that is not JSON becomes a discarded value; the test then
  // fails with the first 400 characters of the text shown, and does not throw.
  json document = json::parse(text, nullptr, false);
  EXPECT_FALSE(document.is_discarded()) << "not JSON:\n" << text.substr(0, 400);
  EXPECT_TRUE(document.is_object() && document.contains("output")) << text.substr(0, 400);
  return document;
}

std::vector<json> Tables(const json& document, std::string_view id) {
  std::vector<json> tables;
  // Returns nothing for a discarded or malformed document, so a test can go on after ParseDocument
  // has already reported the failure.
  if (!document.is_object() || !document.contains("output")) return tables;
  for (const json& item : document["output"]) {
    // value() with a default of "" skips items that have no kind or id.
    if (item.value("kind", "") == "table" && item.value("id", "") == id) tables.push_back(item);
  }
  return tables;
}

std::vector<json> Messages(const json& document, std::string_view level) {
  std::vector<json> messages;
  if (!document.is_object() || !document.contains("output")) return messages;
  for (const json& item : document["output"]) {
    if (item.value("kind", "") == "message" && item.value("level", "") == level) messages.push_back(item);
  }
  return messages;
}

// Each entry in "columns" is a label path, from the outer group to the leaf; `group` is compared
// with its first label. Example: ["95% Wald Confidence Interval", "Lower"] matches leaf "Lower"
// with that group. The first column that matches wins.
int Column(const json& table, std::string_view leaf, std::string_view group) {
  const json& columns = table["columns"];
  for (size_t c = 0; c < columns.size(); ++c) {
    const json& path = columns[c];
    if (path.empty() || path.back().get<std::string>() != leaf) continue;
    if (!group.empty() && path.front().get<std::string>() != group) continue;
    return static_cast<int>(c);
  }
  return -1;
}

json Row(const json& table, std::string_view label) {
  for (const json& row : table["rows"]) {
    if (!row["labels"].empty() && row["labels"].back().get<std::string>() == label) return row;
  }
  return json();
}

double Cell(const json& row, int column) {
  // The -1 from Column and the null json from Row both come out as NaN, so a lookup that found
  // nothing fails a numeric comparison and never reads out of range.
  if (row.is_null() || column < 0 || static_cast<size_t>(column) >= row["cells"].size()) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  const json& cell = row["cells"][static_cast<size_t>(column)];
  // Null or text cells also give NaN.
  return cell.is_number() ? cell.get<double>() : std::numeric_limits<double>::quiet_NaN();
}

} // namespace clitest
