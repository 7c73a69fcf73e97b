// Shared fixtures of the parser tests: a small grammar that uses every value
// kind, a small data dictionary, and a compact text form of a parsed command
// so that a table row can state the whole expected parse on one line.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/procedure/parser/CommandDescriptor.h"
#include "host/procedure/parser/CommandSpec.h"
#include "host/procedure/output/MessageSink.h"
#include "host/procedure/parser/ParserMessage.h"
#include "host/procedure/data/VEXA_DataSource.h"

namespace parser_test {

// TESTCMD: a leading token list and the subcommands MODEL, CRITERIA,
// REPEATED, EMMEANS (repeatable, may be empty), PRINT, SAVE, OUTFILE, MISSING.
CommandDescriptor MakeTestGrammar();

// y a b c x1 x2 x3 w numeric; s a string of width 8; id numeric.
void FillTestDictionary(VEXA_DataSource& data);

// "MODEL{<a b>; LINK=POWER(-1)} CRITERIA{...}": subcommands in order, the
// leading value in angle brackets, each keyword with its value.
std::string Dump(const CommandSpec& spec);
std::string Dump(const ParamObj& p);

struct ParseOutcome {
  int fResult = -1;
  std::string fDump;                              // the parse on success
  std::vector<CollectingMessageSink::Entry> fMessages;
  std::string FirstMessage() const { return fMessages.empty() ? std::string() : fMessages.front().fText; }
};

// Tokenizes and parses `text` with the test grammar.
ParseOutcome Parse(std::string_view text);
ParseOutcome Parse(const CommandDescriptor& grammar, std::string_view text);

} // namespace parser_test
