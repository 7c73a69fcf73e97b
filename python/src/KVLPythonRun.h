// One call of the Python package: the KORVEL commands of a syntax text, run
// in turn over a data set held in memory as the program runs them over its
// data file (one tokenizer pass and one KORVEL call per command, every
// message in the order issued), into an output document that is kept for
// rendering as JSON, HTML or text. The variables that SAVE appends stay in
// the data set, after the columns it came with.
//
// Nothing is thrown except std::bad_alloc (MCMemoryShortage when the
// procedure knows what needed the memory).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/KORVEL.h"
#include "frontend/driver/KVLDriverCancellation.h"
#include "host/procedure/data/IndependentDataStore.h"
#include "host/procedure/output/FacSTDictionary.h"
#include "host/procedure/output/MessageSink.h"
#include "host/procedure/output/MessageStream.h"
#include "host/procedure/output/OutputDocument.h"
#include "host/procedure/output/OutputRenderer.h"

struct KVLPythonRunSettings {
  int fNThreads = 1;                        // at least 1
  std::vector<std::string> fvSplitVars;     // SPLIT FILE, by name
  std::string fWeightVar;                   // WEIGHT, by name; empty: none
  std::string fTempDir;                     // where record files go
  std::vector<std::string> fvReservedFiles; // the input files: no OUTFILE may replace them
};

class KVLPythonRun {
 public:
  explicit KVLPythonRun(std::unique_ptr<IndependentDataStore> data);
  KVLPythonRun(const KVLPythonRun&) = delete;
  KVLPythonRun& operator=(const KVLPythonRun&) = delete;

  // Checks the split and weight variables: an empty text when they are
  // usable, else the message that says why not.
  std::string CheckSettings(const KVLPythonRunSettings& settings) const;

  // Runs every command of `syntax` (KORVEL commands, each ending with a
  // period at the end of a line; the last may omit it) unless the
  // cancellation stops the run. Call once, after CheckSettings.
  void Run(std::string_view syntax, const KVLPythonRunSettings& settings, KVLDriverCancellation& cancellation);

  // True when a command was refused or ended in an error.
  bool AnyFailed() const { return fbAnyFailed; }
  // The number of commands the syntax held.
  int CommandCount() const { return fNCommands; }
  const std::vector<CollectingMessageSink::Entry>& Messages() const { return fMessages.Entries(); }
  std::string Render(OutputFormat format) const;

  const IndependentDataStore& Data() const { return *fpData; }
  // The first column that the commands appended.
  int FirstNewColumn() const { return fNInputColumns; }

 private:
  std::unique_ptr<IndependentDataStore> fpData;
  int fNInputColumns = 0;
  FacSTDictionary fCatalogue;
  OutputDocument fDocument;
  CollectingMessageSink fMessages;
  bool fbAnyFailed = false;
  int fNCommands = 0;
};
