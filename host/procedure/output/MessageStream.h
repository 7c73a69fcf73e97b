// The run's message stream: every error, warning and note goes, in the order
// issued, to each attached sink (the output document, the console). The
// stream counts what passed through it, so the program can tell whether a
// command ended in an error.
#pragma once

#include <string_view>
#include <vector>

#include "host/procedure/output/MessageSink.h"

class MessageStream final : public IMessageSink {
 public:
  // Adds a sink (not owned; it must outlive the stream's use).
  void Attach(IMessageSink& sink) { fvSinks.push_back(&sink); }
  void Message(MessageLevel level, std::string_view text) override;

  int GetErrorCount() const { return fNErrors; }
  int GetWarningCount() const { return fNWarnings; }
  int GetNoteCount() const { return fNNotes; }

 private:
  std::vector<IMessageSink*> fvSinks;
  int fNErrors = 0;
  int fNWarnings = 0;
  int fNNotes = 0;
};

// "error", "warning", "note": the level as the JSON rendering names it.
std::string_view MessageLevelKey(MessageLevel level);
// "Error", "Warning", "Note": the level as a reader sees it before a message.
std::string_view MessageLevelName(MessageLevel level);
