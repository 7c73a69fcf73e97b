// Test support for the end-to-end tests: runs the built korvel program in a
// scratch directory and reads what it wrote (standard output, standard
// error, the exit status, the JSON document).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace clitest {

using nlohmann::json;

// A scratch directory, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& Path() const { return fPath; }
  std::string File(std::string_view name) const { return (fPath / name).string(); }
  // Writes `text` to the file `name` and returns its path.
  std::string Write(std::string_view name, std::string_view text) const;

 private:
  std::filesystem::path fPath;
};

struct RunResult {
  int fExit = -1;        // the exit status; -1 when ended by a signal
  int fSignal = 0;       // the signal that ended it
  std::string fOut;
  std::string fErr;

  // The lines of standard error that start with "Error: " / "Warning: ".
  std::vector<std::string> ErrorLines() const;
  std::vector<std::string> WarningLines() const;
};

// Starts korvel with `args` (standard output and error to files in `dir`);
// Wait collects it.
pid_t Start(const std::vector<std::string>& args, const ScratchDir& dir);
RunResult Wait(pid_t pid, const ScratchDir& dir);
RunResult RunKorvel(const std::vector<std::string>& args, const ScratchDir& dir);
// korvel on a data set of tests/data/reference with `command`, JSON output
// and, unless `weight` is empty, that frequency weight variable.
RunResult RunOnReference(std::string_view data, std::string_view command, std::string_view weight,
                         const ScratchDir& dir);

std::string ReadFile(const std::string& path);
std::string TestData(std::string_view relative);  // a path under tests/data
std::string Example(const char* file);            // a path under examples/
// The numbers of a data file by column name (NaN for an empty or text field).
std::map<std::string, std::vector<double>> ReadNumbers(const std::string& path);

// The JSON document (fails the test when it does not parse).
json ParseDocument(const std::string& text);
std::vector<json> Tables(const json& document, std::string_view id);
std::vector<json> Messages(const json& document, std::string_view level);
// The index of the column whose label path ends with `leaf` (and starts with
// `group` when given); -1 when none.
int Column(const json& table, std::string_view leaf, std::string_view group = {});
// The row whose last label is `label`; null json when none.
json Row(const json& table, std::string_view label);
// A numeric cell (NaN for null).
double Cell(const json& row, int column);

} // namespace clitest
