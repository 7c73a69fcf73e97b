/*
 * Counts each message under its level, then hands it to every attached sink in the order they were
 * attached; the two level functions turn a level into its lowercase key or its capitalised display
 * name.
 */
#include "host/procedure/output/MessageStream.h"

void MessageStream::Message(MessageLevel level, std::string_view text) {
  switch (level) {
    case MessageLevel::Error: ++fNErrors; break;
    case MessageLevel::Warning: ++fNWarnings; break;
    case MessageLevel::Note: ++fNNotes; break;
  }
  for (IMessageSink* sink : fvSinks) sink->Message(level, text);
}

std::string_view MessageLevelKey(MessageLevel level) {
  switch (level) {
    case MessageLevel::Error: return "error";
    case MessageLevel::Warning: return "warning";
    case MessageLevel::Note: return "note";
  }
  // Reached only by a value outside the three enumerators; such a level reads as a note.
  return "note";
}

std::string_view MessageLevelName(MessageLevel level) {
  switch (level) {
    case MessageLevel::Error: return "Error";
    case MessageLevel::Warning: return "Warning";
    case MessageLevel::Note: return "Note";
  }
  return "Note";
}
