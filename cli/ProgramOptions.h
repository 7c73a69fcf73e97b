// The korvel program's command line:
//
//   korvel --data FILE [--data-format FORMAT] [--dictionary FILE.json] [--split VAR ...] [--weight VAR]
//          [--format text|html|json] [--output FILE] [--save-data FILE.csv]
//          [--temp-dir DIR] [--delimiter C] [--na-values LIST] [--threads N]
//          [--progress | --no-progress] [--plots]
//          (--command 'KORVEL ...' | SYNTAX-FILE)
//   korvel --describe --data FILE [--data-format FORMAT] [--dictionary FILE.json]
//          [--delimiter C] [--na-values LIST] [--output FILE]
//   korvel --help | --version
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/procedure/data/CsvMissingTokens.h"
#include "host/procedure/data/DataFileFormat.h"
#include "host/procedure/output/OutputRenderer.h"

struct ProgramOptions {
  std::string fDataPath;
  std::optional<DataFileFormat> fDataFormat; // none: from the data file's name
  std::string fDictionaryPath;            // empty: none
  bool fbDescribe = false;                // print the data set's dictionary (JSON) and run no command
  std::vector<std::string> fvSplitVars;   // SPLIT FILE variables, in order
  std::string fWeightVar;                 // empty: no WEIGHT
  OutputFormat fFormat = OutputFormat::Text;
  std::string fOutputPath;                // empty: standard output
  std::string fSaveDataPath;              // empty: the data set is not written
  std::string fTempDir;                   // empty: TMPDIR or /tmp
  char fDelimiter = ',';
  int fNThreads = 0;                      // 0: the machine's cores
  std::vector<std::string> fvMissingTokens = CsvMissingTokens::Defaults(); // missing in numeric columns
  std::optional<bool> fProgress;          // none: on when standard error is a terminal
  std::string fCommand;                   // the command text of --command
  std::string fSyntaxPath;                // or the syntax file
  bool fbDeveloperDisplay = false;        // the procedure's developer listings on standard error
  bool fbPlots = false;                   // figures of the fit in the HTML output
};

// The outcome of reading the command line: the options to run with, or the
// exit status to end with at once (0 after --help or --version, 2 after a usage error,
// whose message has been written to `err`).
struct OptionsResult {
  std::optional<ProgramOptions> fOptions;
  int fExitStatus = 0;
};

OptionsResult ParseProgramOptions(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
