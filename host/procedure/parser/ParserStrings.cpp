/*
 * ASCII-only case folding and comparison, a comparison for variable names that ignores trailing
 * blanks, and fmt-based text for integers, doubles and indexed names. Folding changes only the
 * bytes 'a' to 'z', so text length never changes and multi-byte characters pass through as they
 * are.
 */
#include "host/procedure/parser/ParserStrings.h"

#include <fmt/format.h>

namespace {

// Bytes at or above 0x80 are outside the range and come back unchanged.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string_view TrimTrailingBlanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

} // namespace

std::string GetUpperString(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

bool AreStringsEqualCase(std::string_view a, std::string_view b) {
  // Folding keeps lengths, so texts of different sizes can never be equal and the loop may index
  // both texts at the same i.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

bool AreVarNamesEqualCase(std::string_view a, std::string_view b) {
  // For example "AGE  " and "age" are equal, while " age" and "age" are not, because leading
  // blanks are kept.
  return AreStringsEqualCase(TrimTrailingBlanks(a), TrimTrailingBlanks(b));
}

std::string IntegerToString(long long value) { return fmt::format("{}", value); }

std::string AppendIndexToString(std::string_view root, long long index) {
  return fmt::format("{}_{}", root, index);
}

std::string NumberToString(double value) { return fmt::format("{}", value); }
