// Matching a written word against a set of keywords.
//
// The abbreviation rule of the command language: a word selects a keyword
// when it equals the keyword (letter case ignored), or when it has at least
// three characters and is the beginning of exactly one keyword of the set
// (CRIT for CRITERIA, MAXIT for MAXITERATIONS). A word of three or more
// characters that begins two or more keywords, and equals none, is ambiguous
// and is refused naming the candidates (CUM among the cumulative links).
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct KeywordMatch {
  enum class Result { Found, NotFound, Ambiguous };
  Result fResult = Result::NotFound;
  int fIndex = -1;               // the keyword selected (Found)
  std::vector<int> fvCandidates; // the keywords it may mean (Ambiguous)
};

inline constexpr std::size_t kMinAbbreviationLength = 3;

// `keywords` are compared without regard to case.
KeywordMatch MatchKeyword(std::string_view word, const std::vector<std::string>& keywords);

// "A, B, C or D" from the selected names (used in messages).
std::string JoinAlternatives(const std::vector<std::string>& names, std::string_view lastJoin = " or ");
