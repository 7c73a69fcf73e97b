/*
 * Holds the words that mark a missing number. ParseList splits option text at commas, trims each
 * word, drops empty and repeated words, and refuses a word that holds a quote or a line end. The
 * constructor trims again and records the first byte of each word, so Matches rejects most fields
 * with one table lookup before any whole-word comparison.
 */
#include "host/procedure/data/CsvMissingTokens.h"

#include <algorithm>

#include <fmt/format.h>

namespace {

// Only spaces and tabs are removed, matching how field text is trimmed before a match.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

} // namespace

std::vector<std::string> CsvMissingTokens::Defaults() { return {"NA", "NaN"}; }

FileResult<std::vector<std::string>> CsvMissingTokens::ParseList(std::string_view text) {
  using Result = FileResult<std::vector<std::string>>;
  std::vector<std::string> words;
  for (;;) {
    const std::size_t comma = text.find(',');
    const std::string_view word = TrimBlanks(text.substr(0, comma));
    if (word.find_first_of("\"\r\n") != std::string_view::npos)
      return Result::Failure(
          fmt::format("The missing-value word \"{}\" holds a quote or a line end; no field can match it.", word));
    // Example: " NA, ,NA,NULL" gives {"NA", "NULL"}, with the blank word and the second NA
    // dropped.
    if (!word.empty() && std::find(words.begin(), words.end(), word) == words.end()) words.emplace_back(word);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return Result::Success(std::move(words));
}

CsvMissingTokens::CsvMissingTokens(const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    const std::string_view trimmed = TrimBlanks(word);
    if (trimmed.empty()) continue; // the empty field is missing anyway
    fvWords.emplace_back(trimmed);
    // The cast keeps bytes at or above 0x80 from giving a negative index.
    fbvFirstByte[static_cast<unsigned char>(trimmed.front())] = true;
  }
}

bool CsvMissingTokens::MatchesWord(std::string_view text) const {
  // A linear, case-sensitive comparison; it is reached only when the first byte already matches a
  // word.
  return std::any_of(fvWords.begin(), fvWords.end(), [text](const std::string& w) { return w == text; });
}
