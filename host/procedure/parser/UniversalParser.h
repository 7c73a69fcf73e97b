// The command parser. It reads a token sequence against a declared grammar
// (CommandDescriptor) into a CommandSpec, checking subcommand names, keywords,
// value kinds, declared words and numeric bounds, and reports the first
// violation itself through the ParserMessage. getCommandSpecifications
// returns kSuccess (0), or a failure code after exactly one error message.
//
// The shape of a command:
//   NAME leading-specification { '/' SUBCOMMAND ['='] body }
// The leading specification is everything before the first '/'. A body is an
// optional leading value (when the subcommand declares one) followed by
// keywords in any order, each at most once:
//   KEYWORD                 a flag, or a keyword whose parenthesised value is optional
//   KEYWORD = value         the default block option
//   KEYWORD(value)          block option Parenthesized / OptionalParenthesized
// A value written after '=' (and a leading value) extends up to the next '/',
// the end of the command, or the next keyword outside parentheses: any word
// followed by '=' (an unknown one is refused as an unknown keyword), or a word
// that is exactly the name of a flag or parenthesised keyword of the
// subcommand. A word that is the name of a keyword but not followed by '='
// therefore stays part of a list value, so a variable may be called like a
// keyword. Parentheses must balance within each subcommand; a '/' always ends
// a subcommand.
//
// Subcommand names, keywords and declared words may be abbreviated to three
// or more characters when unambiguous (KeywordMatcher.h).
//
// Parsing is linear in the number of tokens (apart from the size of the grammar).
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "host/procedure/parser/CommandDescriptor.h"
#include "host/procedure/parser/CommandSpec.h"
#include "host/procedure/parser/ParserMessage.h"
#include "host/procedure/parser/VEXA_TokenSequence.h"

class UniversalParser {
 public:
  static constexpr int kSuccess = 0;
  static constexpr int kSyntaxError = 1;
  static constexpr int kGrammarError = 2;

  // Both must outlive the parser. The ParserMessage takes the grammar's command
  // name when it has none yet.
  UniversalParser(const CommandDescriptor& grammar, ParserMessage& messages);

  // Parses tokens (the command name first) into `spec`, which is cleared first.
  int getCommandSpecifications(const VEXA_TokenSequence& tokens, CommandSpec& spec);
  // Tokenizes and parses the text of one command.
  int getCommandSpecifications(std::string_view text, CommandSpec& spec);

  // Reads a token list (typically one kept by a TokenList keyword) again as a
  // value of `desc`, as the command's INITIAL keyword is re-read. `subcom`
  // names the subcommand in messages.
  int parseParamTokens(const ParamDescriptor& desc, std::span<const TokenInfoObj> tokens,
                       std::string_view subcom, std::unique_ptr<ParamObj>& out);

 private:
  bool CheckGrammar();
  bool CheckParam(const ParamDescriptor& p, std::string_view where);
  bool ParseBody(const SubComDescriptor& desc, std::span<const TokenInfoObj> body, MessageLocation where,
                 SubComObj& out);

  const CommandDescriptor& fGrammar;
  ParserMessage& fMessages;
  int fGrammarState = -1; // -1 not checked yet, 0 valid, 1 invalid
};
