/*
 * Applies the abbreviation rule in two passes. An exact case-insensitive match wins first, even
 * when the word also begins other keywords. Otherwise a word of at least kMinAbbreviationLength
 * characters is matched as a prefix, and the number of keywords it begins gives Found, Ambiguous
 * or NotFound.
 */
#include "host/procedure/parser/KeywordMatcher.h"

#include "host/procedure/parser/ParserStrings.h"

namespace {

bool StartsWithCase(std::string_view text, std::string_view prefix) {
  return prefix.size() <= text.size() && AreStringsEqualCase(text.substr(0, prefix.size()), prefix);
}

} // namespace

KeywordMatch MatchKeyword(std::string_view word, const std::vector<std::string>& keywords) {
  KeywordMatch match;
  for (std::size_t i = 0; i < keywords.size(); ++i) {
    if (AreStringsEqualCase(word, keywords[i])) {
      match.fResult = KeywordMatch::Result::Found;
      match.fIndex = static_cast<int>(i);
      return match;
    }
  }
  // A shorter word ends here as NotFound with no candidates, so "CR" never abbreviates CRITERIA.
  if (word.size() < kMinAbbreviationLength) return match;
  for (std::size_t i = 0; i < keywords.size(); ++i) {
    if (StartsWithCase(keywords[i], word)) match.fvCandidates.push_back(static_cast<int>(i));
  }
  if (match.fvCandidates.size() == 1) {
    match.fResult = KeywordMatch::Result::Found;
    match.fIndex = match.fvCandidates.front();
    match.fvCandidates.clear();
  } else if (match.fvCandidates.size() > 1) {
    match.fResult = KeywordMatch::Result::Ambiguous;
  }
  return match;
}

std::string JoinAlternatives(const std::vector<std::string>& names, std::string_view lastJoin) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // {A, B, C} gives "A, B or C". A single name is returned alone, and an empty list gives an
    // empty string.
    if (i > 0) out += (i + 1 == names.size()) ? std::string(lastJoin) : std::string(", ");
    out += names[i];
  }
  return out;
}
