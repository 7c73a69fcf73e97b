/*
 * Turns argv into ProgramOptions. Options are bound either straight to fields or to local strings
 * that are parsed afterwards. After the option parser has run, the checks that need more than one
 * option run in a fixed order, and the first failure writes its message to err and returns exit
 * status 2. Help and version end with status 0 and no options. A success hands back the filled
 * options with status 0.
 */
#include "cli/ProgramOptions.h"

#include <CLI/CLI.hpp>

#include "cli/Version.h"

namespace {

// The same status that OptionsResult documents for a usage error.
constexpr int kUsageError = 2;

// "," ";" "|" ... one character, or the names of the characters that are
// awkward on a command line.
std::optional<char> DelimiterOf(const std::string& text) {
  // Accepts the word tab, the two characters backslash and t as typed in a shell, or a real tab
  // character.
  if (text == "tab" || text == "\\t" || text == "\t") return '\t';
  if (text == "comma") return ',';
  if (text == "semicolon") return ';';
  if (text == "pipe") return '|';
  // Any other single character is taken as it is; a longer unnamed word such as "colon" gives
  // nullopt.
  if (text.size() == 1) return text[0];
  return std::nullopt;
}

} // namespace

// --format, --delimiter, --na-values and --data-format are parsed into locals first and converted
// only after the parse, so that each conversion failure can get its own message.
OptionsResult ParseProgramOptions(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  ProgramOptions o;
  std::string format = "text";
  std::string delimiter = ",";
  std::string naValues;
  std::string dataFormat;
  bool progress = false;
  bool noProgress = false;

  CLI::App app{"korvel: generalized linear models and generalized estimating equations (the KORVEL command) "
               "on a data file (CSV, compressed CSV or a statistics package's file).",
               "korvel"};
  // Widens the help listing's option column to 30 characters.
  app.get_formatter()->column_width(30);
  // --data is checked after the parse rather than declared required: the
  // option parser checks requirements before it looks at unknown options, and
  // "korvel --bogus" would be told that --data is missing instead of hearing
  // about --bogus.
  app.add_option("--data", o.fDataPath,
                 "The data file (required): CSV with a header row, compressed CSV (.csv.gz, .csv.zst), or a "
                 "statistics package's file (.dta, .sas7bdat, .xpt, .sav, .zsav, .por)")
      ->type_name("FILE");
  app.add_option("--data-format", dataFormat,
                 "The data file's format when its name does not say it: " + DataFileFormatWords())
      ->type_name("FORMAT");
  app.add_flag("--describe", o.fbDescribe,
               "Print the data set's dictionary (JSON: types, labels, value labels, missing values, levels), "
               "as read or inferred, and run no command");
  app.add_option("--dictionary", o.fDictionaryPath, "The data dictionary (JSON): types, labels, value labels, "
                                                    "missing values, measurement levels")
      ->type_name("FILE.json");
  // A comma splits one word into several names, so "--split a,b" and "--split a b" give the same
  // list.
  app.add_option("--split", o.fvSplitVars, "Split-file variables: one set of results per run of equal values")
      ->delimiter(',')
      ->type_name("VAR");
  app.add_option("--weight", o.fWeightVar, "Frequency weight variable")->type_name("VAR");
  app.add_option("--format", format, "Output format: text (default), html or json")->type_name("FORMAT");
  app.add_option("--output", o.fOutputPath, "Write the output document to FILE (default: standard output)")
      ->type_name("FILE");
  app.add_option("--save-data", o.fSaveDataPath,
                 "Write the data set with the SAVE variables to FILE.csv (dictionary in FILE.json), or to a "
                 ".dta, .sav, .zsav, .xpt or .sas7bdat file")
      ->type_name("FILE");
  app.add_option("--temp-dir", o.fTempDir, "Directory for temporary files (default: TMPDIR or /tmp)")
      ->type_name("DIR");
  app.add_option("--delimiter", delimiter, "Field delimiter of the data file (default ','; 'tab' for tabs)")
      ->type_name("C");
  // The range starts at 1, so the default 0 (all cores) can only be had by leaving the option out.
  app.add_option("--threads", o.fNThreads,
                 "Threads for the data passes (default: the machine's cores); the results do not depend on it")
      ->type_name("N")
      ->check(CLI::Range(1, 1024));
  // The option object is kept so that its count can tell "not given" apart from an empty list,
  // which means no missing-value words at all.
  auto* naOption = app.add_option("--na-values", naValues,
                 "Words read as missing values in numeric columns, besides empty fields: a comma-separated "
                 "list that replaces the default 'NA,NaN' ('' for none)")
      ->type_name("LIST");
  app.set_version_flag("--version", KorvelVersionLine(), "Print the version and the source revision, and exit");
  auto* progressFlag = app.add_flag("--progress", progress, "Show progress on standard error");
  auto* noProgressFlag = app.add_flag("--no-progress", noProgress, "Show no progress");
  // Giving both progress flags is a parse error.
  progressFlag->excludes(noProgressFlag);
  app.add_flag("--plots", o.fbPlots,
               "Add figures of the fit to the HTML output (--format html): residuals, normal quantiles, "
               "influence, iteration history, working correlation");
  // For the procedure's developers: its listings of the specifications, the
  // component after each fit and the encoded records (in --temp-dir).
  app.add_flag("--developer-display", o.fbDeveloperDisplay)->group("");
  auto* command = app.add_option("--command", o.fCommand, "The command text, e.g. 'KORVEL y BY a WITH x ...'")
      ->type_name("COMMAND");
  auto* syntax = app.add_option("syntax-file", o.fSyntaxPath, "A file of KORVEL commands, each ending with a period")
      ->type_name("SYNTAX-FILE");
  // The command text and a positional syntax file cannot both be given.
  command->excludes(syntax);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // The option parser signals --help and --version by throwing with exit code 0; app.exit prints
    // the help or version to out, and the run ends with status 0.
    if (e.get_exit_code() == 0) {
      app.exit(e, out, err);
      return {std::nullopt, 0};
    }
    // Every other parse error, including an unknown option, gives status 2.
    err << "Error: " << e.what() << "\nRun 'korvel --help' for the options.\n";
    return {std::nullopt, kUsageError};
  }

  if (o.fDataPath.empty()) {
    err << "Error: --data is required: name the data file with --data FILE.csv.\n"
           "Run 'korvel --help' for the options.\n";
    return {std::nullopt, kUsageError};
  }
  if (!dataFormat.empty()) {
    // Only a non-empty --data-format overrides the format taken from the file name.
    o.fDataFormat = ParseDataFileFormat(dataFormat);
    if (!o.fDataFormat) {
      err << "Error: Unknown data format '" << dataFormat << "'; use one of " << DataFileFormatWords() << ".\n";
      return {std::nullopt, kUsageError};
    }
  }

  // "--split a b FILE": the split list is greedy, so without --command the
  // syntax file is the last word it took.
  if (o.fCommand.empty() && o.fSyntaxPath.empty() && o.fvSplitVars.size() > 1) {
    // For example, "--split a b run.sps" first yields split variables {a, b, run.sps}; the last
    // word becomes the syntax file and the split list becomes {a, b}. With a single word the list
    // is left alone, and the missing-command check below reports it.
    o.fSyntaxPath = o.fvSplitVars.back();
    o.fvSplitVars.pop_back();
  }
  // The describe check runs after the split fix-up above, so a syntax file taken from the split
  // list is also refused here.
  if (o.fbDescribe && (!o.fCommand.empty() || !o.fSyntaxPath.empty() || !o.fSaveDataPath.empty() ||
                      !o.fvSplitVars.empty() || !o.fWeightVar.empty())) {
    err << "Error: --describe prints the data set's dictionary and runs no command: leave out the command, "
           "--save-data, --split and --weight.\n"
           "Run 'korvel --help' for the options.\n";
    return {std::nullopt, kUsageError};
  }
  // Apart from --describe, a run needs a command text or a syntax file.
  if (o.fCommand.empty() && o.fSyntaxPath.empty() && !o.fbDescribe) {
    err << "Error: Give the command with --command 'KORVEL ...' or name a syntax file.\n"
           "Run 'korvel --help' for the options.\n";
    return {std::nullopt, kUsageError};
  }
  const std::optional<OutputFormat> parsedFormat = ParseOutputFormat(format);
  if (!parsedFormat) {
    err << "Error: Unknown output format '" << format << "'; use text, html or json.\n";
    return {std::nullopt, kUsageError};
  }
  o.fFormat = *parsedFormat;
  // The format has already been parsed, so --plots is checked against the final format value.
  if (o.fbPlots && o.fFormat != OutputFormat::Html) {
    err << "Error: --plots draws its figures in the HTML output; add --format html.\n";
    return {std::nullopt, kUsageError};
  }
  const std::optional<char> parsedDelimiter = DelimiterOf(delimiter);
  if (!parsedDelimiter) {
    err << "Error: The delimiter must be one character (or 'tab'), not '" << delimiter << "'.\n";
    return {std::nullopt, kUsageError};
  }
  o.fDelimiter = *parsedDelimiter;
  // When --na-values is absent, the defaults set in ProgramOptions stay; when it is given, its
  // list replaces them entirely.
  if (naOption->count() > 0) {
    auto missingTokens = CsvMissingTokens::ParseList(naValues);
    if (!missingTokens.Ok()) {
      err << "Error: " << missingTokens.Error() << "\n";
      return {std::nullopt, kUsageError};
    }
    o.fvMissingTokens = std::move(missingTokens.Value());
  }
  // Neither flag leaves fProgress empty, so the run decides from whether standard error is a
  // terminal; the exclusion above rules out both being set.
  if (progress) o.fProgress = true;
  if (noProgress) o.fProgress = false;
  return {std::move(o), 0};
}
