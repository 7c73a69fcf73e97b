/*
 * Reads the tokens of one value against a ParamDescriptor into a ParamObj. Read refuses an empty
 * value and unbalanced parentheses, records the raw tokens, then hands off by value kind to one
 * Read* helper. Each helper checks the first token, fills the matching ParamObj fields and uses
 * EndAt to refuse anything left over. Qualified, alternative, initial and variable-list values
 * find parenthesised parts with MatchingParen and read them by calling Read again on a nested
 * ParamObj. On the first violation a helper reports it through fMessages, naming fSubCom, and
 * returns false.
 */
#include "host/procedure/parser/ValueReader.h"

#include <memory>
#include <vector>

#include "host/procedure/parser/KeywordMatcher.h"
#include "host/procedure/parser/ParserStrings.h"

namespace {

// A variable-list item may start with a variable name or with the word ALL in any letter case.
bool IsVarListName(const TokenInfoObj& t) { return t.IsVarName() || (t.IsString() && AreStringsEqualCase(t.getString(), "ALL")); }

// The word TO, in any letter case, joins the two ends of a variable range.
bool IsWordTo(const TokenInfoObj& t) { return t.IsString() && AreStringsEqualCase(t.getString(), "TO"); }

// Builds the keyword label used in messages for an alternative. For example "CRITERIA" and "LIMIT"
// give "CRITERIA LIMIT"; an empty label gives just the word.
std::string Labelled(std::string_view label, std::string_view word) {
  return label.empty() ? std::string(word) : std::string(label) + " " + std::string(word);
}

} // namespace

// Keeps a stack of the indices of open parentheses. A ')' with an empty stack is reported at that
// ')'. Any opens still left at the end are reported at the outermost one, open.front(). For
// example "( a ( b )" leaves [0], so token 0 is reported.
bool ValueReader::CheckParentheses(std::span<const TokenInfoObj> v) {
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i].IsOperator(OperatorCode::kOpenParen)) {
      open.push_back(i);
    } else if (v[i].IsOperator(OperatorCode::kCloseParen)) {
      if (open.empty()) {
        fMessages.UnmatchedCloseParenthesis(fSubCom, v[i].Where());
        return false;
      }
      open.pop_back();
    }
  }
  if (!open.empty()) {
    fMessages.UnclosedParenthesis(fSubCom, v[open.front()].Where());
    return false;
  }
  return true;
}

// v[open] is taken to be '(' and counts as the first level. For "( a ( b ) )" from 0 the depth
// goes 1, 2, 1, 0, so the result is 5. Callers inside Read work on spans that Read has already
// balanced, so a match is always found there.
std::size_t ValueReader::MatchingParen(std::span<const TokenInfoObj> v, std::size_t open) {
  std::size_t depth = 0;
  for (std::size_t i = open; i < v.size(); ++i) {
    if (v[i].IsOperator(OperatorCode::kOpenParen)) {
      ++depth;
    } else if (v[i].IsOperator(OperatorCode::kCloseParen)) {
      if (--depth == 0) return i;
    }
  }
  return v.size();
}

// Nothing follows when i has reached or passed the end, so callers can pass an index one past the
// last token they used.
bool ValueReader::EndAt(std::span<const TokenInfoObj> v, std::size_t i, std::string_view label) {
  if (i >= v.size()) return true;
  fMessages.UnexpectedAfterValue(v[i].Describe(), label, fSubCom, v[i].Where());
  return false;
}

bool ValueReader::MatchWord(const TokenInfoObj& t, const std::vector<std::string>& names, std::string_view label,
                            std::string_view validDescription, int& index) {
  // MatchKeyword accepts unambiguous abbreviations. On success index refers to `names`, so callers
  // store the declared spelling rather than what was typed.
  const KeywordMatch m = MatchKeyword(t.getString(), names);
  if (m.fResult == KeywordMatch::Result::Found) {
    index = m.fIndex;
    return true;
  }
  if (m.fResult == KeywordMatch::Result::Ambiguous) {
    // An ambiguous abbreviation lists the full names of every candidate it could mean.
    std::vector<std::string> candidates;
    for (const int c : m.fvCandidates) candidates.push_back(names[static_cast<std::size_t>(c)]);
    fMessages.AmbiguousAbbreviation(t.Describe(), JoinAlternatives(candidates), fSubCom, t.Where());
  } else {
    fMessages.UnknownValueWord(t.Describe(), label, fSubCom, validDescription, t.Where());
  }
  return false;
}

// The lower bound is checked first, so a value that breaks both bounds is reported only against
// the lower one. The boundary's own option decides how AdmitsAsLower and AdmitsAsUpper treat a
// value equal to the bound.
bool ValueReader::CheckBounds(const ParamDescriptor& d, const TokenInfoObj& t, std::string_view label) {
  const double x = t.getNumber();
  if (const auto& lo = d.getLowerBoundary(); lo && !lo->AdmitsAsLower(x)) {
    fMessages.ParamValueBreakBdry(label, fSubCom, t.Describe(), lo->fValue, lo->fOption, true, t.Where());
    return false;
  }
  if (const auto& hi = d.getUpperBoundary(); hi && !hi->AdmitsAsUpper(x)) {
    fMessages.ParamValueBreakBdry(label, fSubCom, t.Describe(), hi->fValue, hi->fOption, false, t.Where());
    return false;
  }
  return true;
}

bool ValueReader::Read(const ParamDescriptor& d, std::span<const TokenInfoObj> v, std::string_view label,
                       ParamObj& out) {
  // With no token to point at, the message uses the location the caller put in out.
  if (v.empty()) {
    fMessages.MissingValue(label, fSubCom, out.fWhere);
    return false;
  }
  // Balancing the parentheses here lets every helper below use MatchingParen without checking for
  // a missing ')'.
  if (!CheckParentheses(v)) return false;
  // The raw tokens and fbHasValue are set before the kind-specific checks, so they stay on out
  // even when a check later fails.
  out.fvTokens.assign(v.begin(), v.end());
  out.fbHasValue = true;
  switch (d.getKind()) {
    case ValueKind::Flag:
      // A flag takes no value at all, so any token here is refused at the first one.
      fMessages.ValueNotAllowed(label, fSubCom, v.front().Where());
      return false;
    case ValueKind::TokenList:
      // A token list is kept unread for re-reading later; its value text is only the first token's
      // text.
      out.fValueText = v.front().getText();
      return true;
    case ValueKind::Word: return ReadWord(d, v, label, out);
    case ValueKind::Number: return ReadNumber(d, v, label, out, false);
    case ValueKind::Integer: return ReadNumber(d, v, label, out, true);
    case ValueKind::NumberList: return ReadNumberList(d, v, label, out);
    case ValueKind::NewVarName: return ReadNewVarName(d, v, label, out);
    case ValueKind::VarList: return ReadVarList(d, v, label, out);
    case ValueKind::FilePath:
    case ValueKind::SysFileSpec:
    case ValueKind::FileOrDataSet: return ReadFile(d, v, label, out);
    case ValueKind::Qualified: return ReadQualified(d, v, label, out);
    case ValueKind::Alternatives: return ReadAlternatives(d, v, label, out);
    case ValueKind::Initial: return ReadInitial(d, v, label, out);
  }
  // Reached only for a kind outside the cases above; the message is a grammar error, not a user
  // syntax error.
  fMessages.GrammarError("a keyword has an unknown value kind");
  return false;
}

bool ValueReader::ReadWord(const ParamDescriptor& d, std::span<const TokenInfoObj> v, std::string_view label,
                           ParamObj& out) {
  // Only the first token is used as the word. EndAt(v, 1) refuses a second token.
  const TokenInfoObj& t = v.front();
  const std::vector<std::string>& words = d.getStringValues();
  const std::string valid = JoinAlternatives(words);
  // Numbers and operators are refused before matching, and the message lists the declared words.
  if (!t.IsString()) {
    fMessages.WrongValueType(label, fSubCom, t.Describe(), "one of " + valid, t.Where());
    return false;
  }
  int index = -1;
  if (!MatchWord(t, words, label, valid, index)) return false;
  // The declared spelling is stored, so an abbreviation is saved as the full word.
  out.fString = words[static_cast<std::size_t>(index)];
  out.fValueText = out.fString;
  out.fbStringValueCase = true;
  return EndAt(v, 1, label);
}

bool ValueReader::ReadNumber(const ParamDescriptor& d, std::span<const TokenInfoObj> v, std::string_view label,
                             ParamObj& out, bool integerOnly) {
  const TokenInfoObj& t = v.front();
  const std::vector<std::string>& words = d.getStringValues();
  const std::string what = integerOnly ? "an integer" : "a number";
  // A word is tried only when the keyword also declares words. Without declared words a string
  // falls through to the type error below.
  if (t.IsString() && !words.empty()) {
    std::vector<std::string> valid{what};
    valid.insert(valid.end(), words.begin(), words.end());
    int index = -1;
    // The description in the message puts the number kind first, then the words, for example "a
    // number" followed by each declared word.
    if (!MatchWord(t, words, label, JoinAlternatives(valid), index)) return false;
    out.fString = words[static_cast<std::size_t>(index)];
    out.fValueText = out.fString;
    out.fbStringValueCase = true;
    return EndAt(v, 1, label);
  }
  // An integer-only keyword refuses both non-numbers and numbers with a fraction through
  // ParamNeedInteger.
  if (!t.IsNumber() || (integerOnly && !t.IsInteger())) {
    if (integerOnly) {
      fMessages.ParamNeedInteger(label, fSubCom, t.Describe(), t.Where());
    } else {
      std::vector<std::string> valid{what};
      valid.insert(valid.end(), words.begin(), words.end());
      fMessages.WrongValueType(label, fSubCom, t.Describe(), JoinAlternatives(valid), t.Where());
    }
    return false;
  }
  // Bounds are checked before anything numeric is stored. Both fNumber and fInteger are copied
  // from the token.
  if (!CheckBounds(d, t, label)) return false;
  out.fNumber = t.getNumber();
  out.fInteger = t.getInteger();
  out.fValueText = t.getText();
  return EndAt(v, 1, label);
}

bool ValueReader::ReadNumberList(const ParamDescriptor& d, std::span<const TokenInfoObj> v,
                                 std::string_view label, ParamObj& out) {
  for (const TokenInfoObj& t : v) {
    // Commas are skipped wherever they appear, so leading, trailing or doubled commas pass.
    if (t.IsOperator(OperatorCode::kComma)) continue;
    if (!t.IsNumber()) {
      fMessages.ParamNeedNumberList(label, fSubCom, t.Describe(), t.Where());
      return false;
    }
    if (!CheckBounds(d, t, label)) return false;
    out.fvNumbers.push_back(t.getNumber());
  }
  // A value made only of commas reaches here, and it is reported at its first token with no token
  // description.
  if (out.fvNumbers.empty()) {
    fMessages.ParamNeedNumberList(label, fSubCom, {}, v.front().Where());
    return false;
  }
  out.fValueText = v.front().getText();
  return true;
}

// Accepts "name" or "name : count". For "X : 3", fString becomes "X", fRootCount becomes 3 and i
// becomes 3, so EndAt passes. The descriptor's bounds apply to the count, not to the name.
bool ValueReader::ReadNewVarName(const ParamDescriptor& d, std::span<const TokenInfoObj> v,
                                 std::string_view label, ParamObj& out) {
  const TokenInfoObj& t = v.front();
  if (!t.IsVarName()) {
    fMessages.InvalidNewVarName(t.Describe(), label, fSubCom, t.Where());
    return false;
  }
  out.fString = t.getString();
  out.fValueText = out.fString;
  std::size_t i = 1;
  if (i < v.size() && v[i].IsOperator(OperatorCode::kColon)) {
    // A colon at the very end is reported as a missing integer at the colon.
    if (i + 1 >= v.size()) {
      fMessages.ParamNeedInteger(label, fSubCom, {}, v[i].Where());
      return false;
    }
    const TokenInfoObj& count = v[i + 1];
    if (!count.IsInteger()) {
      fMessages.ParamNeedInteger(label, fSubCom, count.Describe(), count.Where());
      return false;
    }
    if (!CheckBounds(d, count, label)) return false;
    out.fRootCount = count.getInteger();
    i += 2;
  }
  return EndAt(v, i, label);
}

// A value is a series of terms, separated by optional commas. A term is one item, or items joined
// by crossing tokens. An item is a name or ALL, an optional "TO name" range and an optional
// "(qualifier)". For example "A TO C, X" gives two terms, [A..C] and [X]. The loop goes around
// again without a comma, so commas between terms are optional.
bool ValueReader::ReadVarList(const ParamDescriptor& d, std::span<const TokenInfoObj> v, std::string_view label,
                              ParamObj& out) {
  const ParamDescriptor* qd = d.getQualifDesc();
  std::size_t i = 0;
  while (i < v.size()) {
    VarListTerm term;
    while (true) {
      // The value ended right after a crossing token, where another item was expected.
      if (i >= v.size()) {
        fMessages.VariableNameExpected("the end of the value", label, fSubCom, v.back().Where());
        return false;
      }
      const TokenInfoObj& t = v[i];
      if (!IsVarListName(t)) {
        fMessages.VariableNameExpected(t.Describe(), label, fSubCom, t.Where());
        return false;
      }
      VarListItem item;
      item.fName = t.getVarName();
      item.fWhere = t.Where();
      ++i;
      if (i < v.size() && IsWordTo(v[i])) {
        if (!term.empty()) { // a crossed term holds single variables only
          fMessages.UnexpectedAfterValue(v[i].Describe(), label, fSubCom, v[i].Where());
          return false;
        }
        // The end of a range must be a plain variable name; ALL is refused there.
        if (i + 1 >= v.size() || !v[i + 1].IsVarName()) {
          const bool atEnd = i + 1 >= v.size();
          fMessages.VariableNameExpected(atEnd ? std::string("the end of the value") : v[i + 1].Describe(), label,
                                         fSubCom, atEnd ? v[i].Where() : v[i + 1].Where());
          return false;
        }
        item.fRangeEnd = v[i + 1].getVarName();
        i += 2;
      }
      // The qualifier group is read with the qualifier descriptor into its own ParamObj under the
      // same label. MatchingParen always succeeds because Read balanced v.
      if (i < v.size() && v[i].IsOperator(OperatorCode::kOpenParen)) {
        if (qd == nullptr) {
          fMessages.UnexpectedAfterValue(v[i].Describe(), label, fSubCom, v[i].Where());
          return false;
        }
        const std::size_t close = MatchingParen(v, i);
        auto q = std::make_unique<ParamObj>(qd->getName(), qd->getKind(), v[i].Where());
        if (!Read(*qd, v.subspan(i + 1, close - i - 1), label, *q)) return false;
        item.fpQualifier = std::move(q);
        i = close + 1;
      } else if (qd != nullptr && d.getQualifOption() == QualifOption::Required) {
        fMessages.QualifierRequired(item.fName.str(), label, fSubCom, item.fWhere);
        return false;
      }
      const bool range = item.IsRange();
      term.push_back(std::move(item));
      // A range cannot be crossed, so a crossing token after a range item is refused at that
      // token.
      if (i < v.size() && v[i].IsCrossing()) {
        if (range) {
          fMessages.UnexpectedAfterValue(v[i].Describe(), label, fSubCom, v[i].Where());
          return false;
        }
        ++i;
        continue;
      }
      break;
    }
    out.fvTerms.push_back(std::move(term));
    // A comma must be followed by another term; a trailing comma is refused.
    if (i < v.size() && v[i].IsOperator(OperatorCode::kComma)) {
      ++i;
      if (i >= v.size()) {
        fMessages.VariableNameExpected("the end of the value", label, fSubCom, v.back().Where());
        return false;
      }
    }
  }
  out.fValueText = v.front().getText();
  return true;
}

// The order of the tests matters. A literal token is always a file, and an empty literal is
// refused. An unquoted word becomes a data set only for FileOrDataSet, and then it must be a valid
// variable name. For the other file kinds an unquoted word is taken as a file name. Anything that
// is not a string is refused.
bool ValueReader::ReadFile(const ParamDescriptor& d, std::span<const TokenInfoObj> v, std::string_view label,
                           ParamObj& out) {
  const TokenInfoObj& t = v.front();
  const bool dataSetAllowed = d.getKind() == ValueKind::FileOrDataSet;
  if (t.IsLiteral()) {
    if (t.getString().empty()) {
      fMessages.InvalidParamValue(label, fSubCom, t.Describe(), t.Where());
      return false;
    }
    out.fbIsFile = true;
    out.fString = t.getString();
  } else if (t.IsString() && dataSetAllowed) {
    if (!t.IsVarName()) {
      fMessages.InvalidParamValue(label, fSubCom, t.Describe(), t.Where());
      return false;
    }
    out.fbIsDataSet = true;
    out.fString = t.getString();
  } else if (t.IsString()) {
    out.fbIsFile = true;
    out.fString = t.getString();
  } else {
    fMessages.WrongValueType(label, fSubCom, t.Describe(),
                             dataSetAllowed ? "a quoted file name or a data set name" : "a quoted file name",
                             t.Where());
    return false;
  }
  out.fValueText = out.fString;
  return EndAt(v, 1, label);
}

bool ValueReader::ReadQualified(const ParamDescriptor& d, std::span<const TokenInfoObj> v, std::string_view label,
                                ParamObj& out) {
  // A missing main descriptor is a grammar fault, so it is reported as a grammar error.
  const ParamDescriptor* md = d.getMainDesc();
  const ParamDescriptor* qd = d.getQualifDesc();
  if (md == nullptr) {
    fMessages.GrammarError("a qualified keyword has no main value");
    return false;
  }
  std::size_t split = 0;
  while (split < v.size() && !v[split].IsOperator(OperatorCode::kOpenParen)) ++split;
  // The main value is everything before the first '('. A value that starts with '(' therefore has
  // no main value.
  if (split == 0) {
    fMessages.MissingValue(label, fSubCom, v.front().Where());
    return false;
  }
  // The nested Read fills out with only the main tokens, so the next line puts back the whole
  // span, qualifier included.
  if (!Read(*md, v.subspan(0, split), label, out)) return false;
  out.fvTokens.assign(v.begin(), v.end());
  if (split < v.size()) {
    if (qd == nullptr) {
      fMessages.UnexpectedAfterValue(v[split].Describe(), label, fSubCom, v[split].Where());
      return false;
    }
    // The qualifier group must end the value. For "X (5)", split is 1, close is 3 and EndAt(v, 4)
    // passes. A token after ')' is refused.
    const std::size_t close = MatchingParen(v, split);
    auto q = std::make_unique<ParamObj>(qd->getName(), qd->getKind(), v[split].Where());
    if (!Read(*qd, v.subspan(split + 1, close - split - 1), label, *q)) return false;
    out.fpQualifier = std::move(q);
    return EndAt(v, close + 1, label);
  }
  if (qd != nullptr && d.getQualifOption() == QualifOption::Required) {
    fMessages.QualifierRequired(v.front().Describe(), label, fSubCom, v.front().Where());
    return false;
  }
  return true;
}

bool ValueReader::ReadParenthesized(const ParamDescriptor& alt, std::span<const TokenInfoObj> v, std::size_t& i,
                                    std::string_view label, ParamObj& target) {
  // The value's location becomes the '('. i then moves just past the matching ')'.
  if (i < v.size() && v[i].IsOperator(OperatorCode::kOpenParen)) {
    const std::size_t close = MatchingParen(v, i);
    target.fWhere = v[i].Where();
    if (!Read(alt, v.subspan(i + 1, close - i - 1), label, target)) return false;
    i = close + 1;
    return true;
  }
  if (alt.getBlockOption() == BlockOption::OptionalParenthesized) return true;
  // Callers only get here with i at least 1, so v[i - 1] is the alternative's own word.
  fMessages.MissingParenthesis(label, fSubCom, v[i - 1].Where());
  return false;
}

bool ValueReader::ReadAlternatives(const ParamDescriptor& d, std::span<const TokenInfoObj> v,
                                   std::string_view label, ParamObj& out) {
  // Plain words come first, then the names of the alternative keywords. An index at or past nWords
  // picks getQualifDescs()[index - nWords]. For example, with two words, index 3 picks the second
  // alternative.
  const std::vector<std::string> names = d.AlternativeNames();
  const std::string valid = JoinAlternatives(names);
  const TokenInfoObj& t = v.front();
  if (!t.IsString()) {
    fMessages.WrongValueType(label, fSubCom, t.Describe(), "one of " + valid, t.Where());
    return false;
  }
  int index = -1;
  if (!MatchWord(t, names, label, valid, index)) return false;
  const std::string& name = names[static_cast<std::size_t>(index)];
  out.fString = name;
  out.fValueText = name;
  out.fbStringValueCase = true;
  const std::size_t nWords = d.getStringValues().size();
  const std::string altLabel = Labelled(label, name);
  if (static_cast<std::size_t>(index) < nWords) {
    // A plain word takes no value, so a '(' after it is refused.
    if (v.size() > 1 && v[1].IsOperator(OperatorCode::kOpenParen)) {
      fMessages.ValueNotAllowed(altLabel, fSubCom, v[1].Where());
      return false;
    }
    return EndAt(v, 1, label);
  }
  const ParamDescriptor& alt = d.getQualifDescs()[static_cast<std::size_t>(index) - nWords];
  std::size_t i = 1;
  if (i < v.size() && v[i].IsOperator(OperatorCode::kOpenParen)) {
    auto q = std::make_unique<ParamObj>(alt.getName(), alt.getKind(), v[i].Where());
    if (!ReadParenthesized(alt, v, i, altLabel, *q)) return false;
    out.fpQualifier = std::move(q);
  } else if (alt.getBlockOption() != BlockOption::OptionalParenthesized) {
    fMessages.MissingParenthesis(altLabel, fSubCom, t.Where());
    return false;
  }
  return EndAt(v, i, label);
}

// Accepts either a single non-empty literal, kept as a file, or a list of numbers with commas. The
// list may be followed by alternative keywords, each with a parenthesised value and each used at
// most once. For "1, 2 W(5)", fvNumbers becomes [1, 2], the loop stops at index 3, and W's value
// is read from "5".
bool ValueReader::ReadInitial(const ParamDescriptor& d, std::span<const TokenInfoObj> v, std::string_view label,
                              ParamObj& out) {
  const TokenInfoObj& first = v.front();
  if (first.IsLiteral()) {
    if (first.getString().empty()) {
      fMessages.InvalidParamValue(label, fSubCom, first.Describe(), first.Where());
      return false;
    }
    out.fbIsFile = true;
    out.fString = first.getString();
    out.fValueText = out.fString;
    return EndAt(v, 1, label);
  }
  std::size_t i = 0;
  // Collection stops at the first token that is neither a number nor a comma. Every number is
  // bound-checked.
  for (; i < v.size() && (v[i].IsNumber() || v[i].IsOperator(OperatorCode::kComma)); ++i) {
    if (v[i].IsNumber()) {
      if (!CheckBounds(d, v[i], label)) return false;
      out.fvNumbers.push_back(v[i].getNumber());
    }
  }
  if (out.fvNumbers.empty()) {
    fMessages.ParamNeedNumberList(label, fSubCom, first.Describe(), first.Where());
    return false;
  }
  out.fValueText = first.getText();
  std::vector<std::string> names;
  for (const ParamDescriptor& alt : d.getQualifDescs()) names.push_back(alt.getName());
  while (i < v.size()) {
    const TokenInfoObj& t = v[i];
    // Without declared alternatives, any token after the numbers is refused as part of the number
    // list.
    if (!t.IsString() || names.empty()) {
      fMessages.ParamNeedNumberList(label, fSubCom, t.Describe(), t.Where());
      return false;
    }
    int index = -1;
    if (!MatchWord(t, names, label, "numbers followed by " + JoinAlternatives(names), index)) return false;
    const ParamDescriptor& alt = d.getQualifDescs()[static_cast<std::size_t>(index)];
    const std::string altLabel = Labelled(label, alt.getName());
    // Repeating an alternative, even under a different abbreviation, is refused because the match
    // gives the same declared name.
    if (out.getAlternative(alt.getName()) != nullptr) {
      fMessages.KeywordRepeated(altLabel, fSubCom, t.Where());
      return false;
    }
    auto altObj = std::make_unique<ParamObj>(alt.getName(), alt.getKind(), t.Where());
    ++i;
    if (!ReadParenthesized(alt, v, i, altLabel, *altObj)) return false;
    out.fvAlternatives.push_back(std::move(altObj));
  }
  return true;
}
