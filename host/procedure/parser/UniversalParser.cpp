/*
 * Turns a command's tokens into a CommandSpec according to a CommandDescriptor grammar.
 * getCommandSpecifications checks the grammar once, requires the command name first, and splits
 * the rest at slashes. The part before the first slash is parsed as the leading specification, and
 * each later part as a named subcommand, both through ParseBody. ParseBody reads an optional
 * leading value and then keywords; KeywordIndex decides where a value without parentheses ends,
 * and ValueReader reads each value's tokens. Any error is reported through the shared
 * ParserMessage and stops parsing with a status code; parseParamTokens reads one value on its own.
 */
#include "host/procedure/parser/UniversalParser.h"

#include <fmt/format.h>
#include <unordered_map>
#include <unordered_set>

#include "host/procedure/parser/CommandTokenizer.h"
#include "host/procedure/parser/KeywordMatcher.h"
#include "host/procedure/parser/ParserStrings.h"
#include "host/procedure/parser/ValueReader.h"

namespace {

// The keywords of one subcommand, with an exact-name index so that telling
// whether a word of a long list starts a keyword costs a hash look-up.
class KeywordIndex {
 public:
  // Holds a reference to the descriptor, so an index must not outlive it. Names keep descriptor
  // order, which makes Param(i) valid for any match index.
  explicit KeywordIndex(const SubComDescriptor& desc) : fDesc(desc), fvNames(desc.KeywordNames()) {
    // When a name repeats, emplace keeps the first index; CheckGrammar already refuses repeated
    // keyword names.
    for (std::size_t i = 0; i < fvNames.size(); ++i) fExact.emplace(fvNames[i], static_cast<int>(i));
  }

  const std::vector<std::string>& Names() const { return fvNames; }
  const ParamDescriptor& Param(int i) const { return fDesc.getParamDescs()[static_cast<std::size_t>(i)]; }

  // Whether body[i] begins a keyword (see the rule in UniversalParser.h).
  bool IsKeywordStart(std::span<const TokenInfoObj> body, std::size_t i) const {
    const TokenInfoObj& t = body[i];
    if (!t.IsString()) return false;
    // A word followed by '=' outside parentheses always starts a keyword: an
    // unknown one is then refused by name instead of joining the list before it.
    if (i + 1 < body.size() && body[i + 1].IsOperator(OperatorCode::kEquals)) return true;
    // Only a full name matches here, compared as the upper-cased word against the names as
    // declared. An abbreviation therefore never cuts a list: in "a b NOLAB" with a flag NOLABEL,
    // NOLAB stays in the list.
    const auto it = fExact.find(t.getUpperString());
    if (it == fExact.end()) return false;
    const ParamDescriptor& p = Param(it->second);
    // A keyword written with '=' starts only when '=' follows, which the check above handles; its
    // bare name elsewhere is taken as a list item.
    return p.getKind() == ValueKind::Flag || p.getBlockOption() != BlockOption::Equals;
  }

  // The first keyword start at parenthesis depth 0 from `from` on, or body.size().
  std::size_t NextKeywordStart(std::span<const TokenInfoObj> body, std::size_t from) const {
    // Words inside parentheses belong to a nested value; in "x (ALL) y" the word ALL is at depth 1
    // and is never taken as a keyword start.
    int depth = 0;
    for (std::size_t i = from; i < body.size(); ++i) {
      if (body[i].IsOperator(OperatorCode::kOpenParen)) {
        ++depth;
      } else if (body[i].IsOperator(OperatorCode::kCloseParen)) {
        --depth;
      } else if (depth == 0 && IsKeywordStart(body, i)) {
        return i;
      }
    }
    return body.size();
  }

 private:
  const SubComDescriptor& fDesc;
  std::vector<std::string> fvNames;
  std::unordered_map<std::string, int> fExact;
};

// Parentheses are not counted here, so every slash token ends a part.
std::size_t NextSlash(std::span<const TokenInfoObj> tokens, std::size_t from) {
  std::size_t i = from;
  while (i < tokens.size() && !tokens[i].IsOperator(OperatorCode::kSlash)) ++i;
  return i;
}

} // namespace

// A command name that the messages object already carries is kept.
UniversalParser::UniversalParser(const CommandDescriptor& grammar, ParserMessage& messages)
    : fGrammar(grammar), fMessages(messages) {
  if (fMessages.GetCommandName().empty()) fMessages.SetCommandName(fGrammar.getCommandName());
}

bool UniversalParser::CheckParam(const ParamDescriptor& p, std::string_view where) {
  // The location text grows with each nesting level (subcommand, keyword, inner value), so a
  // message names the full path to the faulty declaration.
  const std::string at = fmt::format("{} {}", where, p.getName());
  switch (p.getKind()) {
    case ValueKind::Word:
      if (p.getStringValues().empty()) {
        fMessages.GrammarError(fmt::format("{} declares no words", at));
        return false;
      }
      break;
    case ValueKind::Alternatives:
      if (p.AlternativeNames().empty()) {
        fMessages.GrammarError(fmt::format("{} declares no alternatives", at));
        return false;
      }
      break;
    case ValueKind::Qualified:
      if (p.getMainDesc() == nullptr) {
        fMessages.GrammarError(fmt::format("{} declares no main value", at));
        return false;
      }
      break;
    default: break;
  }
  // Each alternative needs a name and must itself pass every check; the first failure stops the
  // walk.
  for (const ParamDescriptor& q : p.getQualifDescs()) {
    if (q.getName().empty()) {
      fMessages.GrammarError(fmt::format("{} has an alternative without a name", at));
      return false;
    }
    if (!CheckParam(q, at)) return false;
  }
  if (p.getMainDesc() != nullptr && !CheckParam(*p.getMainDesc(), at)) return false;
  if (p.getQualifDesc() != nullptr && !CheckParam(*p.getQualifDesc(), at)) return false;
  return true;
}

bool UniversalParser::CheckGrammar() {
  // A negative state means the grammar has not been checked yet; 0 means valid and 1 means
  // invalid. The result is cached, so problems are reported once and later calls return without
  // new messages.
  if (fGrammarState >= 0) return fGrammarState == 0;
  // The state is set to failed before checking, so every early return below leaves it failed.
  fGrammarState = 1;
  if (fGrammar.getCommandName().empty()) {
    fMessages.GrammarError("the command has no name");
    return false;
  }
  int nLeading = 0;
  std::unordered_set<std::string> subNames;
  for (const SubComDescriptor& s : fGrammar.getSubComDescs()) {
    // The leading specification is exempt from the name rule but may appear at most once.
    if (s.getKind() == SubComKind::Leading) {
      if (++nLeading > 1) {
        fMessages.GrammarError("more than one leading specification is declared");
        return false;
      }
    } else if (s.getName().empty() || !subNames.insert(s.getName()).second) {
      fMessages.GrammarError(fmt::format("subcommand name '{}' is empty or declared twice", s.getName()));
      return false;
    }
    // Keyword names must be unique within each subcommand; the same name may appear in different
    // subcommands.
    std::unordered_set<std::string> keywords;
    for (const ParamDescriptor& p : s.getParamDescs()) {
      if (p.getName().empty() || !keywords.insert(p.getName()).second) {
        fMessages.GrammarError(
            fmt::format("keyword '{}' of subcommand {} is empty or declared twice", p.getName(), s.getName()));
        return false;
      }
      if (!CheckParam(p, s.getName())) return false;
    }
    if (s.getExportParamDesc() != nullptr && !CheckParam(*s.getExportParamDesc(), s.getName())) return false;
  }
  fGrammarState = 0;
  return true;
}

int UniversalParser::getCommandSpecifications(std::string_view text, CommandSpec& spec) {
  // The spec is cleared first, so a tokenizing failure leaves it empty.
  spec.Clear();
  VEXA_TokenSequence tokens;
  if (!CommandTokenizer::Tokenize(text, fMessages, tokens)) return kSyntaxError;
  return getCommandSpecifications(tokens, spec);
}

int UniversalParser::getCommandSpecifications(const VEXA_TokenSequence& sequence, CommandSpec& spec) {
  spec.Clear();
  // The name is set before the grammar check, so even a failed spec carries it.
  spec.fCommandName = fGrammar.getCommandName();
  if (!CheckGrammar()) return kGrammarError;
  const std::span<const TokenInfoObj> tokens = sequence.Tokens();
  if (tokens.empty()) {
    fMessages.EmptyCommand();
    return kSyntaxError;
  }
  // The command name must be written in full, with case ignored; no abbreviation is matched here.
  if (!tokens[0].IsString() || !AreStringsEqualCase(tokens[0].getString(), fGrammar.getCommandName())) {
    fMessages.CommandNameExpected(tokens[0].Describe(), tokens[0].Where());
    return kSyntaxError;
  }

  // The leading specification.
  std::size_t pos = 1;
  // The leading specification is the tokens between the command name and the first slash; if there
  // are none, no leading SubComObj is added.
  std::size_t end = NextSlash(tokens, pos);
  if (end > pos) {
    const SubComDescriptor* lead = fGrammar.getLeadingDesc();
    if (lead == nullptr) {
      fMessages.UnexpectedInLeadingSpec(tokens[pos].Describe(), tokens[pos].Where());
      return kSyntaxError;
    }
    auto sub = std::make_unique<SubComObj>(std::string(), SubComKind::Leading, tokens[pos].Where());
    if (!ParseBody(*lead, tokens.subspan(pos, end - pos), tokens[pos].Where(), *sub)) return kSyntaxError;
    spec.fvSubComs.push_back(std::move(sub));
  }

  // The named subcommands.
  std::vector<std::string> subNames;
  // Match indices point into this list, which holds declaration order without the leading
  // specification.
  for (const SubComDescriptor& s : fGrammar.getSubComDescs()) {
    if (s.getKind() != SubComKind::Leading) subNames.push_back(s.getName());
  }
  // Repeats are tracked by declared name, so an abbreviation and the full name count as the same
  // subcommand.
  std::unordered_set<std::string> seen;
  pos = end;
  while (pos < tokens.size()) {
    // The token at pos is always a slash here, because pos is either the end of the leading part
    // or the end of the previous subcommand, both found by NextSlash.
    const TokenInfoObj& slash = tokens[pos++];
    if (pos >= tokens.size() || !tokens[pos].IsString()) {
      const bool atEnd = pos >= tokens.size();
      // A trailing slash is reported as reaching the end of the command, at the slash's location.
      fMessages.SubComNameExpected(atEnd ? std::string("the end of the command") : tokens[pos].Describe(),
                                   atEnd ? slash.Where() : tokens[pos].Where());
      return kSyntaxError;
    }
    const TokenInfoObj& nameTok = tokens[pos];
    const KeywordMatch m = MatchKeyword(nameTok.getString(), subNames);
    if (m.fResult == KeywordMatch::Result::Ambiguous) {
      std::vector<std::string> candidates;
      for (const int c : m.fvCandidates) candidates.push_back(subNames[static_cast<std::size_t>(c)]);
      fMessages.AmbiguousAbbreviation(nameTok.Describe(), JoinAlternatives(candidates), {}, nameTok.Where());
      return kSyntaxError;
    }
    if (m.fResult == KeywordMatch::Result::NotFound) {
      fMessages.UnknownSubCom(nameTok.Describe(), JoinAlternatives(subNames, " and "), nameTok.Where());
      return kSyntaxError;
    }
    // The match guarantees the name is declared, so the found pointer is dereferenced without a
    // check.
    const SubComDescriptor& desc = *fGrammar.findSubComDesc(subNames[static_cast<std::size_t>(m.fIndex)]);
    if (!seen.insert(desc.getName()).second && !desc.isRepeatAllowed()) {
      fMessages.SubComRepeated(desc.getName(), nameTok.Where());
      return kSyntaxError;
    }
    ++pos;
    // An optional '=' after the name is skipped, so "/PRINT = ALL" and "/PRINT ALL" parse the
    // same.
    if (pos < tokens.size() && tokens[pos].IsOperator(OperatorCode::kEquals)) ++pos;
    end = NextSlash(tokens, pos);
    auto sub = std::make_unique<SubComObj>(desc.getName(), desc.getKind(), nameTok.Where());
    // The body may be empty, as in "/PRINT /"; ParseBody decides whether that is allowed.
    if (!ParseBody(desc, tokens.subspan(pos, end - pos), nameTok.Where(), *sub)) return kSyntaxError;
    spec.fvSubComs.push_back(std::move(sub));
    pos = end;
  }
  return kSuccess;
}

bool UniversalParser::ParseBody(const SubComDescriptor& desc, std::span<const TokenInfoObj> body,
                                MessageLocation where, SubComObj& out) {
  const std::string& subName = desc.getName();
  ValueReader reader(fMessages, subName);
  // Parentheses are checked before anything else, because the steps below count parenthesis depth
  // and look for matching closing parentheses.
  if (!reader.CheckParentheses(body)) return false;
  if (body.empty()) {
    // The empty subcommand is still added by the caller, with no keywords.
    if (desc.isEmptyAllowed()) return true;
    fMessages.SubComEmpty(subName, where);
    return false;
  }
  const KeywordIndex index(desc);
  std::size_t pos = 0;

  // The leading value: declared, or a token list for a leading specification.
  const ParamDescriptor defaultLead(std::string(), ValueKind::TokenList);
  const ParamDescriptor* lead = desc.getExportParamDesc();
  if (lead == nullptr && desc.getKind() == SubComKind::Leading) lead = &defaultLead;
  // A leading value exists only when the body does not start with a keyword. It ends at the first
  // keyword start at depth 0: with a flag DETAIL, "a b c DETAIL" gives the value "a b c".
  if (lead != nullptr && !index.IsKeywordStart(body, 0)) {
    const std::size_t valueEnd = index.NextKeywordStart(body, 0);
    auto value = std::make_unique<ParamObj>(lead->getName(), lead->getKind(), body.front().Where());
    value->fbLeading = true;
    if (!reader.Read(*lead, body.subspan(0, valueEnd), lead->getName(), *value)) return false;
    out.fpExport = std::move(value);
    pos = valueEnd;
  }

  // Repeats are tracked by declared index, so a keyword written once abbreviated and once in full
  // is refused.
  std::unordered_set<int> given;
  while (pos < body.size()) {
    const TokenInfoObj& kw = body[pos];
    if (!kw.IsString()) {
      fMessages.KeywordExpected(kw.Describe(), subName, kw.Where());
      return false;
    }
    const KeywordMatch m = MatchKeyword(kw.getString(), index.Names());
    if (m.fResult == KeywordMatch::Result::Ambiguous) {
      std::vector<std::string> candidates;
      for (const int c : m.fvCandidates) candidates.push_back(index.Names()[static_cast<std::size_t>(c)]);
      fMessages.AmbiguousAbbreviation(kw.Describe(), JoinAlternatives(candidates), subName, kw.Where());
      return false;
    }
    if (m.fResult == KeywordMatch::Result::NotFound) {
      // With no keywords declared, there is no list to offer, so the message only says that a
      // keyword was expected.
      if (index.Names().empty()) {
        fMessages.KeywordExpected(kw.Describe(), subName, kw.Where());
      } else {
        fMessages.UnknownKeyword(kw.Describe(), subName, JoinAlternatives(index.Names(), " and "), kw.Where());
      }
      return false;
    }
    const ParamDescriptor& p = index.Param(m.fIndex);
    if (!given.insert(m.fIndex).second) {
      fMessages.KeywordRepeated(p.getName(), subName, kw.Where());
      return false;
    }
    ++pos;
    auto param = std::make_unique<ParamObj>(p.getName(), p.getKind(), kw.Where());
    // The next token is inspected without being consumed; each branch below advances pos itself.
    const bool parenFollows = pos < body.size() && body[pos].IsOperator(OperatorCode::kOpenParen);
    const bool equalsFollows = pos < body.size() && body[pos].IsOperator(OperatorCode::kEquals);
    // A flag takes no value; its ParamObj is stored without reading anything.
    if (p.getKind() == ValueKind::Flag) {
      if (parenFollows || equalsFollows) {
        fMessages.ValueNotAllowed(p.getName(), subName, body[pos].Where());
        return false;
      }
    } else if (p.getBlockOption() == BlockOption::Equals) {
      if (!equalsFollows) {
        fMessages.MissingEquals(p.getName(), subName, kw.Where());
        return false;
      }
      ++pos;
      // The value runs from after '=' to the next keyword start at depth 0, or to the end of the
      // body.
      const std::size_t valueEnd = index.NextKeywordStart(body, pos);
      // The value is empty when the token after '=' already starts a keyword or the body ends
      // right after '='.
      if (valueEnd == pos) {
        fMessages.MissingValue(p.getName(), subName, kw.Where());
        return false;
      }
      if (!reader.Read(p, body.subspan(pos, valueEnd - pos), p.getName(), *param)) return false;
      pos = valueEnd;
    } else if (parenFollows) {
      // Only the tokens strictly inside the parentheses are read, so "()" hands Read an empty
      // span; parsing resumes after the closing parenthesis.
      const std::size_t close = ValueReader::MatchingParen(body, pos);
      if (!reader.Read(p, body.subspan(pos + 1, close - pos - 1), p.getName(), *param)) return false;
      pos = close + 1;
    } else if (p.getBlockOption() == BlockOption::Parenthesized || equalsFollows) {
      fMessages.MissingParenthesis(p.getName(), subName, kw.Where());
      return false;
    }
    // A keyword with an optional block and nothing after it is stored without a value.
    out.fvParams.push_back(std::move(param));
  }
  return true;
}

int UniversalParser::parseParamTokens(const ParamDescriptor& desc, std::span<const TokenInfoObj> tokens,
                                      std::string_view subcom, std::unique_ptr<ParamObj>& out) {
  // The output is reset first, so it is null after any failure.
  out.reset();
  // With no tokens, the value gets a default location.
  const MessageLocation where = tokens.empty() ? MessageLocation{} : tokens.front().Where();
  auto param = std::make_unique<ParamObj>(desc.getName(), desc.getKind(), where);
  ValueReader reader(fMessages, subcom);
  // The descriptor is checked on every call; unlike CheckGrammar, nothing is cached.
  if (!CheckParam(desc, subcom)) return kGrammarError;
  if (!reader.Read(desc, tokens, desc.getName(), *param)) return kSyntaxError;
  out = std::move(param);
  return kSuccess;
}
