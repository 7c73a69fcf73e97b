/*
 * Builds one in-memory variable dictionary shared by all tests and runs a KORVEL command through
 * the tokenizer and then the command descriptor. Parse gathers every message the sink received,
 * with its location suffix removed. Error and Warning build expected messages by the same argument
 * substitution, so tests can compare whole messages with ==. Describe turns a message list into
 * text for assertion failures.
 */
#include "KVLParseFixture.h"

#include <regex>

#include "frontend/command/KVLCommandDescriptor.h"
#include "host/procedure/parser/CommandTokenizer.h"

namespace kvltest {
namespace {

// Variables are registered in the column order the header lists; inserting one here changes the
// index Column returns for every later name.
std::unique_ptr<VEXA_DataSource> MakeDictionary() {
  auto d = std::make_unique<VEXA_DataSource>();
  for (const char* n : {"y", "count", "pos", "binary"}) d->MakeVariable(n, VEXA_VarType::Numeric);
  d->MakeVariable("ystr", VEXA_VarType::String, 20);
  d->MakeVariable("yshort", VEXA_VarType::String, 4);
  d->MakeVariable("ev", VEXA_VarType::Numeric);
  d->MakeVariable("nt", VEXA_VarType::Numeric);
  d->MakeVariable("tstr", VEXA_VarType::String, 8);
  for (const char* n : {"a", "b", "c"}) d->MakeVariable(n, VEXA_VarType::Numeric);
  d->MakeVariable("s", VEXA_VarType::String, 4);
  for (const char* n : {"x", "z", "off", "sw", "w", "id", "time"}) d->MakeVariable(n, VEXA_VarType::Numeric);
  d->MakeVariable("region", VEXA_VarType::String, 8);
  d->MakeVariable("RowType_", VEXA_VarType::String, 8);
  d->MakeVariable("XBPredicted", VEXA_VarType::Numeric);
  return d;
}

// " (line 3, column 7)" before an optional final period.
std::string WithoutLocation(const std::string& text) {
  static const std::regex location(R"( \(line \d+, column \d+\))");
  return std::regex_replace(text, location, "");
}

Message Generic(MessageLevel level, std::string_view key, const std::vector<std::string_view>& args) {
  return Message{level, ParserMessage::SubstituteArguments(key, args)};
}

} // namespace

// Built on the first call and kept for the program's life, so every test shares one dictionary and
// the returned reference stays valid.
const VEXA_DataSource& Dictionary() {
  static const std::unique_ptr<VEXA_DataSource> dictionary = MakeDictionary();
  return *dictionary;
}

int Column(std::string_view name) { return Dictionary().FindVarIndex(name); }

int ParseResult::Count(MessageLevel level) const {
  int n = 0;
  for (const Message& m : fvMessages) n += m.fLevel == level ? 1 : 0;
  return n;
}

// The specs record is allocated even when tokenizing fails; fbOk then stays false and only the
// lexer's messages come back. The inner block ends the message object and descriptor before the
// sink is read.
ParseResult Parse(std::string_view command, const KVLHostContext& host) {
  ParseResult result;
  result.fpSpecs = std::make_unique<KVLValidSpecs>();
  CollectingMessageSink sink;
  {
    ParserMessage lexMessages(sink);
    lexMessages.SetCommandName("KORVEL");
    VEXA_TokenSequence tokens;
    if (CommandTokenizer::Tokenize(command, lexMessages, tokens)) {
      KVLCommandDescriptor descriptor(tokens, *result.fpSpecs, Dictionary(), host, sink);
      result.fbOk = descriptor.Parse();
    }
  }
  // Location suffixes are stripped so these texts compare equal to those built by Error and
  // Warning.
  for (const auto& e : sink.Entries()) result.fvMessages.push_back(Message{e.fLevel, WithoutLocation(e.fText)});
  return result;
}

Message Error(std::string_view key, std::vector<std::string_view> args) {
  return Generic(MessageLevel::Error, key, args);
}

Message Warning(std::string_view key, std::vector<std::string_view> args) {
  return Generic(MessageLevel::Warning, key, args);
}

std::string Describe(const std::vector<Message>& messages) {
  std::string out;
  for (const Message& m : messages) {
    // Any level other than Error or Warning is labelled as a Note.
    out += m.fLevel == MessageLevel::Error ? "  Error: " : m.fLevel == MessageLevel::Warning ? "  Warning: " : "  Note: ";
    out += m.fText + "\n";
  }
  return out.empty() ? "  (no messages)\n" : out;
}

} // namespace kvltest
