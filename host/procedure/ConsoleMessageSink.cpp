/*
 * Prints each message as its level name, a colon and the text on one line, flushed at once.
 */
#include "host/procedure/ConsoleMessageSink.h"

#include "host/procedure/MessageStream.h"

void ConsoleMessageSink::Message(MessageLevel level, std::string_view text) {
  fOut << MessageLevelName(level) << ": " << text << '\n';
  fOut.flush();
}
