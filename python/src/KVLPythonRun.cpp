/*
 * Runs a syntax text command by command over one in-memory data set and collects the output. The
 * constructor takes ownership of the data and records its column count before any command runs.
 * CheckSettings resolves the split and weight names against that data, and Run expects it to have
 * passed. Run builds one driver host, tokenizes each command and passes it to KORVEL, marking the
 * run failed on a tokenizer error or a refused or failed outcome. Render then writes the collected
 * document.
 */
#include "python/src/KVLPythonRun.h"

#include <sstream>
#include <utility>

#include "cli/SyntaxFile.h"
#include "host/procedure/parser/CommandTokenizer.h"
#include "host/procedure/parser/ParserMessage.h"

namespace {

// The split and weight variables as the driver takes them (data-set indices).
KVLHostContext HostContext(const KVLPythonRunSettings& settings, const IndependentDataStore& data) {
  KVLHostContext context;
  // An unknown name gives a negative index here; CheckSettings rejects that case beforehand.
  for (const std::string& name : settings.fvSplitVars) context.fvSplitVars.push_back(data.FindVarIndex(name));
  if (!settings.fWeightVar.empty()) context.fWeightVar = data.FindVarIndex(settings.fWeightVar);
  return context;
}

} // namespace

KVLPythonRun::KVLPythonRun(std::unique_ptr<IndependentDataStore> data)
    : fpData(std::move(data)), fNInputColumns(fpData->ColumnCount()), fDocument(&fCatalogue) {
  fCatalogue.SetProcedure("KORVEL");
}

std::string KVLPythonRun::CheckSettings(const KVLPythonRunSettings& settings) const {
  // Duplicates are compared by index, so two spellings of one variable (for example, differing in
  // case, if FindVarIndex ignores it) count as named twice.
  std::vector<int> seen;
  for (const std::string& name : settings.fvSplitVars) {
    const int index = fpData->FindVarIndex(name);
    if (index < 0) return "The split variable '" + name + "' is not in the data.";
    for (int earlier : seen) {
      if (earlier == index) return "The split variable '" + name + "' is named twice.";
    }
    seen.push_back(index);
  }
  if (!settings.fWeightVar.empty()) {
    const int index = fpData->FindVarIndex(settings.fWeightVar);
    if (index < 0) return "The weight variable '" + settings.fWeightVar + "' is not in the data.";
    if (!fpData->GetVariable(index)->IsNumeric()) {
      return "The weight variable '" + settings.fWeightVar + "' is a string variable; a weight must be numeric.";
    }
  }
  return {};
}

void KVLPythonRun::Run(std::string_view syntax, const KVLPythonRunSettings& settings,
                       KVLDriverCancellation& cancellation) {
  MessageStream messages;
  // Every message goes both into the document and into the collecting sink.
  messages.Attach(fDocument);
  messages.Attach(fMessages);

  KVLDriverHost host;
  host.fpData = fpData.get();
  host.fContext = HostContext(settings, *fpData);
  host.fpDocument = &fDocument;
  host.fpMessages = &messages;
  host.fTempDir = settings.fTempDir;
  host.fvReservedFiles = settings.fvReservedFiles;
  host.fApplication.fVersion = KORVEL_VERSION;
  host.fApplication.fCopyright = "Copyright (c) the korvel developers";
  // A non-positive thread count becomes 1.
  host.fNThreads = settings.fNThreads > 0 ? settings.fNThreads : 1;
  host.fpCancellation = &cancellation;

  const std::vector<SyntaxCommand> commands = SplitSyntax(syntax);
  // This counts every command in the syntax, including those skipped after a stop request.
  fNCommands = static_cast<int>(commands.size());
  for (const SyntaxCommand& command : commands) {
    // Cancellation is checked only before each command here.
    if (cancellation.IsStopRequested()) break;
    ParserMessage lexical(messages, &fCatalogue);
    lexical.SetCommandName("KORVEL");
    VEXA_TokenSequence tokens;
    // A command the tokenizer rejects is marked failed and skipped; the commands after it still
    // run.
    if (!CommandTokenizer::Tokenize(command.fText, lexical, tokens)) {
      fbAnyFailed = true;
      continue;
    }
    const KVLRunOutcome outcome = KORVEL(tokens, host);
    if (outcome == KVLRunOutcome::Refused || outcome == KVLRunOutcome::Failed) fbAnyFailed = true;
  }
}

std::string KVLPythonRun::Render(OutputFormat format) const {
  std::ostringstream text;
  MakeOutputRenderer(format)->Render(fDocument, text);
  return std::move(text).str();
}
