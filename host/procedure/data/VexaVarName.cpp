/*
 * Checks and compares variable names byte by byte: start and body characters, a trailing-dot rule,
 * a byte-length cap and a reserved-word list.
 */
#include "host/procedure/data/VexaVarName.h"

#include <array>

#include "host/procedure/parser/ParserStrings.h"

namespace {

bool IsAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Digits, '_', '.' and '$' may follow but not start a name; every byte from 0x80 passes, so each
// byte of a multi-byte character is accepted alone.
bool IsNameStart(unsigned char c) { return IsAsciiLetter(c) || c == '@' || c == '#' || c >= 0x80; }

bool IsNameChar(unsigned char c) {
  return IsAsciiLetter(c) || IsDigit(c) || c == '_' || c == '.' || c == '@' || c == '#' || c == '$' ||
         c >= 0x80;
}

} // namespace

std::string VexaVarName::GetUpper() const { return GetUpperString(fName); }

bool VexaVarName::operator==(const VexaVarName& other) const {
  return AreVarNamesEqualCase(fName, other.fName);
}

bool VexaVarName::IsReservedWord(std::string_view word) {
  static constexpr std::array<std::string_view, 13> kReserved = {
      "ALL", "AND", "BY", "EQ", "GE", "GT", "LE", "LT", "NE", "NOT", "OR", "TO", "WITH"};
  for (std::string_view r : kReserved) {
    if (AreStringsEqualCase(word, r)) return true;
  }
  return false;
}

bool VexaVarName::IsValidName(std::string_view name) {
  // The length limit counts bytes, not characters.
  if (name.empty() || name.size() > kMaxLength) return false;
  if (!IsNameStart(static_cast<unsigned char>(name.front()))) return false;
  for (const char c : name) {
    if (!IsNameChar(static_cast<unsigned char>(c))) return false;
  }
  // Examples: "x.1" is valid, while "x." and "1x" are not.
  if (name.back() == '.') return false;
  return !IsReservedWord(name);
}
