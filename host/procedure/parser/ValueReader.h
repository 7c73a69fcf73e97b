// Reads the tokens of one value against its descriptor into a ParamObj,
// reporting the first violation (wrong kind, unknown word, broken bound,
// stray token) through the ParserMessage. Shared by the command parser, the
// re-reading of token lists, and the variable checks.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "host/procedure/parser/ParamDescriptor.h"
#include "host/procedure/parser/ParamObj.h"
#include "host/procedure/parser/ParserMessage.h"

class ValueReader {
 public:
  ValueReader(ParserMessage& messages, std::string_view subcom) : fMessages(messages), fSubCom(subcom) {}

  // Reads the whole of `v` as a value of `d` into `out` (whose name, kind and
  // location the caller set). `label` names the keyword in messages.
  bool Read(const ParamDescriptor& d, std::span<const TokenInfoObj> v, std::string_view label, ParamObj& out);

  // Reports the first unbalanced parenthesis of `v`; true when balanced.
  bool CheckParentheses(std::span<const TokenInfoObj> v);
  // Index of the ')' matching the '(' at `open`, or v.size() when there is none.
  static std::size_t MatchingParen(std::span<const TokenInfoObj> v, std::size_t open);

 private:
  bool ReadWord(const ParamDescriptor& d, std::span<const TokenInfoObj> v, std::string_view label, ParamObj& out);
  bool ReadNumber(const ParamDescriptor& d, std::span<const TokenInfoObj> v, std::string_view label,
                  ParamObj& out, bool integerOnly);
  bool ReadNumberList(const ParamDescriptor& d, std::span<const TokenInfoObj> v, std::string_view label,
                      ParamObj& out);
  bool ReadNewVarName(const ParamDescriptor& d, std::span<const TokenInfoObj> v, std::string_view label,
                      ParamObj& out);
  bool ReadVarList(const ParamDescriptor& d, std::span<const TokenInfoObj> v, std::string_view label,
                   ParamObj& out);
  bool ReadFile(const ParamDescriptor& d, std::span<const TokenInfoObj> v, std::string_view label, ParamObj& out);
  bool ReadQualified(const ParamDescriptor& d, std::span<const TokenInfoObj> v, std::string_view label,
                     ParamObj& out);
  bool ReadAlternatives(const ParamDescriptor& d, std::span<const TokenInfoObj> v, std::string_view label,
                        ParamObj& out);
  bool ReadInitial(const ParamDescriptor& d, std::span<const TokenInfoObj> v, std::string_view label,
                   ParamObj& out);

  // Reads "(value)" at v[i] for an alternative keyword into `target`;
  // without parentheses the value is absent, which is an error unless the
  // alternative's parentheses are optional. Advances i past what was read.
  bool ReadParenthesized(const ParamDescriptor& alt, std::span<const TokenInfoObj> v, std::size_t& i,
                         std::string_view label, ParamObj& target);
  // Finds `t` among `names`; reports an unknown or ambiguous word.
  bool MatchWord(const TokenInfoObj& t, const std::vector<std::string>& names, std::string_view label,
                 std::string_view validDescription, int& index);
  bool CheckBounds(const ParamDescriptor& d, const TokenInfoObj& t, std::string_view label);
  // True when nothing follows position i; otherwise reports the stray token.
  bool EndAt(std::span<const TokenInfoObj> v, std::size_t i, std::string_view label);

  ParserMessage& fMessages;
  std::string fSubCom;
};
