/*
 * Carries out one program run from parsed options. RunUnguarded first refuses everything it can
 * before any command runs (status kExitUsage): unreadable commands, bad delimiter, result files
 * that are inputs, unusable directories. It then reads the data set and either writes its
 * dictionary or passes each command's tokens to KORVEL through a KVLDriverHost. Last, it renders
 * the document and places the result files only if no command failed. An InterruptHandler and a
 * KVLDriverCancellation live for the whole run, and the cancellation is polled between steps.
 * RunProgram keeps a RunStage outside the run so that an out-of-memory failure can say where the
 * run was.
 */
#include "cli/ProgramRun.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/InterruptHandler.h"
#include "cli/OutOfMemory.h"
#include "cli/ProgressLine.h"
#include "cli/SyntaxFile.h"
#include "frontend/KORVEL.h"
#include "host/procedure/data/AtomicFileWriter.h"
#include "host/procedure/parser/CommandTokenizer.h"
#include "host/procedure/output/ConsoleMessageSink.h"
#include "host/procedure/data/DataSetFile.h"
#include "host/procedure/data/DictionaryFile.h"
#include "host/procedure/data/StatDataFileWriter.h"
#include "host/procedure/output/FacSTDictionary.h"
#include "host/procedure/data/FileBytes.h"
#include "host/procedure/data/OutputTarget.h"
#include "host/procedure/output/MessageStream.h"
#include "host/procedure/output/OutputDocument.h"
#include "host/procedure/parser/ParserMessage.h"

namespace {

namespace fs = std::filesystem;

// The commands to run: the --command text, or the commands of the syntax file.
FileResult<std::vector<SyntaxCommand>> ReadCommands(const ProgramOptions& o) {
  // --command wins; the parser already keeps it and a syntax file from both being given.
  if (!o.fCommand.empty()) {
    std::vector<SyntaxCommand> commands = SplitSyntax(o.fCommand);
    if (commands.empty()) return FileResult<std::vector<SyntaxCommand>>::Failure("The --command text is empty.");
    return FileResult<std::vector<SyntaxCommand>>::Success(std::move(commands));
  }
  FileResult<FileBytes> bytes = FileBytes::Read(o.fSyntaxPath);
  if (!bytes.Ok()) return FileResult<std::vector<SyntaxCommand>>::Failure(bytes.Error());
  std::vector<SyntaxCommand> commands = SplitSyntax(bytes.Value().View());
  // The unchanged check comes after the split; when it fails, its error is returned and the split
  // commands are dropped.
  if (const FileStatus unchanged = bytes.Value().CheckUnchanged(); !unchanged.Ok()) {
    return FileResult<std::vector<SyntaxCommand>>::Failure(unchanged.Error());
  }
  if (commands.empty()) {
    return FileResult<std::vector<SyntaxCommand>>::Failure("The syntax file " + o.fSyntaxPath +
                                                            " holds no command.");
  }
  return FileResult<std::vector<SyntaxCommand>>::Success(std::move(commands));
}

// SPLIT FILE and WEIGHT by name; the message names the option and the file.
FileResult<KVLHostContext> ResolveHostVariables(const ProgramOptions& o, const IndependentDataStore& data) {
  KVLHostContext context;
  for (const std::string& name : o.fvSplitVars) {
    // A negative index means the name is not in the data set.
    const int index = data.FindVarIndex(name);
    if (index < 0) {
      return FileResult<KVLHostContext>::Failure("The --split variable '" + name + "' is not in the data file " +
                                                 o.fDataPath + ".");
    }
    // Duplicates are compared by column index, so the same column named twice is refused.
    for (int earlier : context.fvSplitVars) {
      if (earlier == index) {
        return FileResult<KVLHostContext>::Failure("The --split variable '" + name + "' is named twice.");
      }
    }
    context.fvSplitVars.push_back(index);
  }
  if (!o.fWeightVar.empty()) {
    const int index = data.FindVarIndex(o.fWeightVar);
    if (index < 0) {
      return FileResult<KVLHostContext>::Failure("The --weight variable '" + o.fWeightVar +
                                                 "' is not in the data file " + o.fDataPath + ".");
    }
    // Only the weight's type is checked here; split variables may be strings.
    if (!data.GetVariable(index)->IsNumeric()) {
      return FileResult<KVLHostContext>::Failure("The --weight variable '" + o.fWeightVar +
                                                 "' is a string variable; a weight must be numeric.");
    }
    context.fWeightVar = index;
  }
  return FileResult<KVLHostContext>::Success(std::move(context));
}

// Order: --temp-dir, then TMPDIR if set and non-empty, then /tmp.
FileResult<std::string> ResolveTempDir(const ProgramOptions& o) {
  std::string dir = o.fTempDir;
  if (dir.empty()) {
    const char* env = std::getenv("TMPDIR");
    dir = (env != nullptr && *env != '\0') ? env : "/tmp";
  }
  std::error_code ec;
  // Write and search permission are both needed to create files inside the directory.
  if (!fs::is_directory(dir, ec) || ::access(dir.c_str(), W_OK | X_OK) != 0) {
    return FileResult<std::string>::Failure("The temporary directory " + dir +
                                            " does not exist or cannot be written.");
  }
  return FileResult<std::string>::Success(std::move(dir));
}

// The directory a result file will be written into exists and is writable
// (for a link, the directory of the file it names); a device or a pipe,
// written in place, must itself be writable.
FileStatus CheckWritableTarget(const std::string& path, const std::string& what) {
  const FileResult<OutputTarget> target = ResolveOutputTarget(path);
  if (!target.Ok()) {
    std::error_code ec;
    // When resolving the target fails and the path is a directory, the user gets that plainer
    // reason instead of the resolver's error.
    if (fs::is_directory(path, ec)) return FileStatus::Failure("The " + what + " " + path + " is a directory.");
    return FileStatus::Failure(target.Error());
  }
  // A target written in place (a device or pipe) must itself be writable; its directory is not
  // checked.
  if (target.Value().fKind == OutputTarget::Kind::InPlace) {
    if (::access(path.c_str(), W_OK) != 0) {
      return FileStatus::Failure("The " + what + " " + path + " cannot be written (" + std::strerror(errno) + ").");
    }
    return FileStatus::Success();
  }
  fs::path parent = fs::path(target.Value().fFile).parent_path();
  // A bare name such as "out.html" has an empty parent, which means the current directory.
  if (parent.empty()) parent = ".";
  std::error_code ec;
  if (!fs::is_directory(parent, ec) || ::access(parent.c_str(), W_OK | X_OK) != 0) {
    return FileStatus::Failure("The " + what + " " + path + " cannot be written: its directory " +
                               parent.string() + " does not exist or is not writable.");
  }
  return FileStatus::Success();
}

// True when two paths name the same file (existing or not).
bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  // When both files exist, equivalent also catches hard links and different spellings; otherwise
  // the weakly canonical paths are compared, so "./x.csv" and "x.csv" match even before x.csv
  // exists.
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// Whether --save-data writes a dictionary file beside its data: for CSV; a
// statistics package's file holds its dictionary itself.
bool SavesDictionary(const ProgramOptions& o) { return !IsWritableStatFormat(DataFileFormatOfPath(o.fSaveDataPath)); }

// The input files are never written: no result file may be one of them.
FileStatus CheckInputsKept(const ProgramOptions& o) {
  // Inputs that were not given are empty paths, which SameFile never matches.
  const std::vector<std::pair<std::string, std::string>> inputs{
      {o.fDataPath, "data file"}, {o.fDictionaryPath, "dictionary"}, {o.fSyntaxPath, "syntax file"}};
  std::vector<std::pair<std::string, std::string>> results{{o.fOutputPath, "--output file"}};
  if (!o.fSaveDataPath.empty()) {
    results.emplace_back(o.fSaveDataPath, "--save-data file");
    if (SavesDictionary(o)) {
      // The dictionary written beside a CSV --save-data file is a result too, so it must not land
      // on an input.
      results.emplace_back(DictionaryPathBeside(o.fSaveDataPath), "dictionary of the --save-data file");
    }
  }
  for (const auto& [result, what] : results) {
    for (const auto& [input, kind] : inputs) {
      if (SameFile(result, input)) {
        return FileStatus::Failure("The " + what + " " + result + " is the " + kind +
                                   "; korvel never overwrites its input. Name another file.");
      }
    }
  }
  return FileStatus::Success();
}

// What the user is told when a signal stopped the run, and the status the
// program ends with (128 + the signal's number, the shell's convention).
std::string StopMessage(int signal) {
  switch (signal) {
    case SIGTERM:
      return "The run was stopped by a termination signal (SIGTERM); no output was written.";
    case SIGHUP:
      return "The run was stopped because its terminal was closed (SIGHUP); no output was written.";
    // SIGINT takes this branch, and so does 0, where a stop was requested but no signal was
    // recorded.
    default:
      return "The run was stopped by the user (Ctrl-C); no output was written.";
  }
}

// For example, SIGINT (2) gives 130 and SIGTERM (15) gives 143; with no recorded signal the status
// is kExitInterrupted.
int StopExitStatus(int signal) { return signal > 0 ? 128 + signal : kExitInterrupted; }

std::string RenderDocument(const OutputDocument& document, OutputFormat format) {
  std::ostringstream text;
  // The renderer for the chosen format writes into a string, so nothing reaches the output before
  // the whole document is ready.
  MakeOutputRenderer(format)->Render(document, text);
  return std::move(text).str();
}

// Names of the variables a run appended to the data set.
std::string NewVariableNames(const IndependentDataStore& data, int firstNew) {
  std::string names;
  // Every column from firstNew to the end is listed, separated by ", ", e.g. "pred, resid".
  for (int c = firstNew; c < data.ColumnCount(); ++c) {
    if (!names.empty()) names += ", ";
    names += data.GetVariable(c)->GetName().str();
  }
  return names;
}

} // namespace

namespace {

int RunUnguarded(const ProgramOptions& o, std::ostream& out, std::ostream& err, RunStage& stage) {
  ConsoleMessageSink console(err);
  // Without --progress or --no-progress, progress is shown only when standard error is a terminal.
  const bool showProgress = o.fProgress.value_or(::isatty(STDERR_FILENO) == 1);
  ProgressLine progress(err, showProgress);
  ProgressAwareSink consoleSink(progress, console);

  // Ctrl-C, SIGTERM and SIGHUP stop the run from here on: while files are
  // read and while the commands run (InterruptHandler).
  KVLDriverCancellation cancellation;
  // Declared after the cancellation, so it is destroyed first and clears the process-wide pointer
  // before the cancellation it names goes away.
  const InterruptHandler interrupts(cancellation);
  auto interrupted = [&]() {
    // The progress line is cleared first so the stop message does not share its line.
    progress.Clear();
    consoleSink.Message(MessageLevel::Error, StopMessage(interrupts.Signal()));
    return StopExitStatus(interrupts.Signal());
  };

  // ---- everything that can be refused before any command runs: status 2 ----
  auto usage = [&](const std::string& message) {
    consoleSink.Message(MessageLevel::Error, message);
    return kExitUsage;
  };
  // --describe runs no command, so an empty list stands in for the commands without reading any.
  FileResult<std::vector<SyntaxCommand>> commands =
      o.fbDescribe ? FileResult<std::vector<SyntaxCommand>>::Success({}) : ReadCommands(o);
  if (!commands.Ok()) return usage(commands.Error());
  if (const FileStatus d = CheckCsvDelimiter(o.fDelimiter); !d.Ok()) return usage(d.Error());
  if (const FileStatus s = CheckInputsKept(o); !s.Ok()) return usage(s.Error());
  FileResult<std::string> tempDir = ResolveTempDir(o);
  if (!tempDir.Ok()) return usage(tempDir.Error());
  if (!o.fSaveDataPath.empty()) {
    if (const FileStatus s = CheckWritableTarget(o.fSaveDataPath, "--save-data file"); !s.Ok()) {
      return usage(s.Error());
    }
    const DataFileFormat saved = DataFileFormatOfPath(o.fSaveDataPath);
    // A compressed extension is refused before the data is read, not after the commands have run.
    if (saved == DataFileFormat::CsvGzip || saved == DataFileFormat::CsvZstd) {
      return usage("The --save-data file " + o.fSaveDataPath +
                   " names a compressed file; korvel writes CSV uncompressed: name a .csv file (and compress it "
                   "afterwards), or a .dta, .sav, .zsav, .xpt or .sas7bdat file.");
    }
  }
  AtomicFileWriter outputFile;
  if (!o.fOutputPath.empty()) {
    if (const FileStatus s = CheckWritableTarget(o.fOutputPath, "--output file"); !s.Ok()) return usage(s.Error());
    // The output file is opened here, before the data is read, so a failure to open it costs no
    // reading time.
    if (const FileStatus s = outputFile.Open(o.fOutputPath); !s.Ok()) return usage(s.Error());
  }
  CsvOptions csv;
  csv.fDelimiter = o.fDelimiter;
  csv.fvMissingTokens = o.fvMissingTokens;
  // The stage is set before reading, so an allocation failure during the read names the data file.
  stage.fKind = RunStage::Kind::ReadingData;
  stage.fDataPath = o.fDataPath;
  auto data = ReadDataSetFile(o.fDataPath, o.fDataFormat.value_or(DataFileFormatOfPath(o.fDataPath)),
                              o.fDictionaryPath, csv);
  if (!data.Ok()) return usage(data.Error());
  IndependentDataStore& dataSet = *data.Value();
  // A stop during the read is seen here, before any command starts.
  if (cancellation.IsStopRequested()) return interrupted();
  if (o.fbDescribe) {
    // The dictionary as a dictionary file holds it: a start for one of the user's own.
    stage.fKind = RunStage::Kind::Writing;
    const std::string json = DictionaryJson(dataSet.Dictionary());
    if (o.fOutputPath.empty()) {
      out << json;
      out.flush();
      return kExitOk;
    }
    outputFile.Write(json);
    FileStatus written = outputFile.Finish();
    // Commit is attempted only after Finish succeeds; either failure reports its error with
    // kExitCommandFailed.
    if (written.Ok()) written = outputFile.Commit();
    if (written.Ok()) return kExitOk;
    console.Message(MessageLevel::Error, written.Error());
    return kExitCommandFailed;
  }
  FileResult<KVLHostContext> context = ResolveHostVariables(o, dataSet);
  if (!context.Ok()) return usage(context.Error());
  if (cancellation.IsStopRequested()) return interrupted();

  // ---- the commands ----
  FacSTDictionary catalogue;
  catalogue.SetProcedure("KORVEL");
  OutputDocument document(&catalogue);
  MessageStream messages;
  messages.Attach(document);
  messages.Attach(consoleSink);

  KVLDriverHost host;
  host.fpData = &dataSet;
  host.fContext = context.Value();
  host.fpDocument = &document;
  host.fpMessages = &messages;
  host.fTempDir = tempDir.Value();
  // No OUTFILE may replace a file of the run itself.
  for (const std::string& file : {o.fDataPath, o.fDictionaryPath, o.fSyntaxPath, o.fOutputPath, o.fSaveDataPath}) {
    if (!file.empty()) host.fvReservedFiles.push_back(file);
  }
  if (!o.fSaveDataPath.empty() && SavesDictionary(o)) {
    host.fvReservedFiles.push_back(DictionaryPathBeside(o.fSaveDataPath));
  }
  host.fApplication.fVersion = KORVEL_VERSION;
  host.fApplication.fCopyright = "Copyright (c) the korvel developers";
  // By default the data passes use every core the machine has online.
  host.fNThreads = o.fNThreads > 0 ? o.fNThreads : static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
  host.fpCancellation = &cancellation;
  host.fpProgress = &progress;
  host.fbPlots = o.fbPlots;
  if (o.fbDeveloperDisplay) host.fSwitches = KVLDeveloperSwitches{true, true, true, &err};

  bool anyFailed = false;
  const int nCommands = static_cast<int>(commands.Value().size());
  // A stop requested during one command keeps the next from starting.
  for (int i = 0; i < nCommands && !cancellation.IsStopRequested(); ++i) {
    progress.SetCommand(i + 1, nCommands);
    const SyntaxCommand& command = commands.Value()[static_cast<std::size_t>(i)];
    ParserMessage lexical(messages, &catalogue);
    lexical.SetCommandName("KORVEL");
    VEXA_TokenSequence tokens;
    // A tokenizing error is reported through the lexical message object; that command is skipped
    // and the run is marked failed, but later commands still run.
    if (!CommandTokenizer::Tokenize(command.fText, lexical, tokens)) {
      anyFailed = true;
      continue;
    }
    const int columnsBefore = dataSet.ColumnCount();
    // The stage is refreshed for each command, with the case and column counts as they stand
    // before it runs.
    stage = RunStage{RunStage::Kind::RunningCommand, o.fDataPath, i + 1, dataSet.CaseCount(), columnsBefore,
                     host.fNThreads};
    const KVLRunOutcome outcome = KORVEL(tokens, host);
    progress.Clear();
    // Only Refused and Failed outcomes mark the run as failed.
    if (outcome == KVLRunOutcome::Refused || outcome == KVLRunOutcome::Failed) anyFailed = true;
    // A command that added columns without --save-data gets a note, because its new variables
    // would otherwise be lost silently.
    if (dataSet.ColumnCount() > columnsBefore && o.fSaveDataPath.empty()) {
      messages.Message(MessageLevel::Note,
                       "The new variables " + NewVariableNames(dataSet, columnsBefore) +
                           " were computed but are not written anywhere; use --save-data FILE.csv to "
                           "write the data set with them.");
    }
  }
  progress.Clear();

  if (cancellation.IsStopRequested()) return interrupted();

  stage.fKind = RunStage::Kind::Writing;
  const std::string rendered = RenderDocument(document, o.fFormat);
  // Standard output gets the document even when a command failed, so the error messages in it are
  // still shown.
  if (o.fOutputPath.empty()) {
    // Standard output's writes are checked when the program ends (main).
    out << rendered;
    out.flush();
  }
  // After any failed command, neither the --output file nor the --save-data file is written, and
  // the status is kExitCommandFailed.
  if (anyFailed) {
    outputFile.Discard();
    if (!o.fOutputPath.empty()) {
      console.Message(MessageLevel::Note, "The output file " + o.fOutputPath +
                                              " was not written because a command ended in an error.");
    }
    if (!o.fSaveDataPath.empty()) {
      console.Message(MessageLevel::Note, "The data file " + o.fSaveDataPath +
                                              " was not written because a command ended in an error.");
    }
    return kExitCommandFailed;
  }

  // The output file is made complete first and put in place last, after the
  // data set: a stop while the data set is written leaves neither.
  int status = kExitOk;
  bool outputReady = false;
  if (!o.fOutputPath.empty()) {
    outputFile.Write(rendered);
    // A failed Finish sets the failure status but still lets the data set be written below.
    if (const FileStatus s = outputFile.Finish(); !s.Ok()) {
      console.Message(MessageLevel::Error, s.Error());
      status = kExitCommandFailed;
    } else {
      outputReady = true;
    }
  }
  if (!o.fSaveDataPath.empty()) {
    const FileStatus s =
        WriteDataSetFile(dataSet, o.fSaveDataPath, csv, [&cancellation] { return cancellation.IsStopRequested(); });
    if (!s.Ok()) {
      // A write that failed because of a stop is reported as an interruption and returns before
      // the output file is committed.
      if (cancellation.IsStopRequested()) return interrupted();
      console.Message(MessageLevel::Error, s.Error());
      status = kExitCommandFailed;
    }
  }
  if (outputReady) {
    if (const FileStatus s = outputFile.Commit(); !s.Ok()) {
      console.Message(MessageLevel::Error, s.Error());
      status = kExitCommandFailed;
    }
  }
  return status;
}

} // namespace

// The stage lives outside the try, so after unwinding it still holds the last place RunUnguarded
// reached.
int RunProgram(const ProgramOptions& o, std::ostream& out, std::ostream& err) {
  RunStage stage;
  try {
    return RunUnguarded(o, out, err, stage);
  } catch (const std::bad_alloc& failure) {
    // Everything the run made has been unwound: its temporary files are
    // removed and no result file was put in place.
    ConsoleMessageSink console(err);
    console.Message(MessageLevel::Error, OutOfMemoryMessage(stage, failure));
    return kExitCommandFailed;
  }
}
