/*
 * Writes each message as one line, flushed at once so it shows as it arrives.
 */
#include "host/procedure/output/ConsoleMessageSink.h"

#include "host/procedure/output/MessageStream.h"

void ConsoleMessageSink::Message(MessageLevel level, std::string_view text) {
  fOut << MessageLevelName(level) << ": " << text << '\n';
  fOut.flush();
}
