// Test support: a data dictionary built in memory and a parse of one KORVEL
// command text against it, with the messages the parse issued.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/driver/KVLHostContext.h"
#include "frontend/command/KVLValidSpecs.h"
#include "host/procedure/output/MessageSink.h"
#include "host/procedure/parser/ParserMessage.h"
#include "host/procedure/data/VEXA_DataSource.h"

namespace kvltest {

// Variables of the test dictionary, in column order:
//   y, count, pos, binary numeric responses; ystr (string, width 20); yshort (string, width 4)
//   ev, nt numeric events and trials; tstr a string
//   a, b, c numeric factors; s a string factor (width 4)
//   x, z numeric covariates; off, sw numeric; w the weight; id, time numeric
//   region a split variable; RowType_ a variable of that name; XBPredicted an existing name
const VEXA_DataSource& Dictionary();
int Column(std::string_view name);

struct Message {
  MessageLevel fLevel;
  std::string fText;
  bool operator==(const Message&) const = default;
};

struct ParseResult {
  bool fbOk = false;
  std::vector<Message> fvMessages;  // location suffixes removed
  std::unique_ptr<KVLValidSpecs> fpSpecs;

  int Count(MessageLevel level) const;
};

ParseResult Parse(std::string_view command, const KVLHostContext& host = {});

// The expected text of one of the procedure's own messages.
Message Error(std::string_view key, std::vector<std::string_view> args = {});
Message Warning(std::string_view key, std::vector<std::string_view> args = {});

// The expected text of a canned host message: `issue` calls it on a
// ParserMessage set up for the KORVEL command.
template <typename F>
Message Canned(F issue) {
  CollectingMessageSink sink;
  ParserMessage messages(sink);
  messages.SetCommandName("KORVEL");
  issue(messages);
  return Message{sink.Entries().front().fLevel, sink.Entries().front().fText};
}

std::string Describe(const std::vector<Message>& messages);

} // namespace kvltest
