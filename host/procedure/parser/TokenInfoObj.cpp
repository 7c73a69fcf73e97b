/*
 * Factory functions build tokens of each type. For words, numbers and operators, the spelling goes
 * into both the value text and the written text. Literals keep their unquoted content apart from
 * the quoted form. The queries classify a token, getInteger converts a number safely to int, and
 * Describe shortens the written text for messages.
 */
#include "host/procedure/parser/TokenInfoObj.h"

#include <cmath>
#include <limits>

#include "host/procedure/parser/GrammarCodes.h"
#include "host/procedure/parser/ParserStrings.h"

TokenInfoObj TokenInfoObj::MakeWord(std::string text, MessageLocation where) {
  TokenInfoObj t;
  t.fType = TokenType::Word;
  // The text is copied before it is moved into fString; swapping these two lines would leave fText
  // empty.
  t.fText = text;
  t.fString = std::move(text);
  t.fWhere = where;
  return t;
}

TokenInfoObj TokenInfoObj::MakeNumber(std::string text, double value, MessageLocation where) {
  TokenInfoObj t;
  t.fType = TokenType::Number;
  t.fText = text;
  t.fString = std::move(text);
  t.fNumber = value;
  t.fWhere = where;
  return t;
}

TokenInfoObj TokenInfoObj::MakeLiteral(std::string content, std::string written, MessageLocation where) {
  TokenInfoObj t;
  t.fType = TokenType::Literal;
  t.fString = std::move(content);
  t.fText = std::move(written);
  t.fWhere = where;
  return t;
}

TokenInfoObj TokenInfoObj::MakeOperator(std::string text, int code, MessageLocation where) {
  TokenInfoObj t;
  t.fType = TokenType::Operator;
  t.fText = text;
  t.fString = std::move(text);
  t.fOperatorCode = code;
  t.fWhere = where;
  return t;
}

bool TokenInfoObj::IsInteger() const {
  if (fType != TokenType::Number || !std::isfinite(fNumber)) return false;
  // "3E2" (300) passes; 2.5 differs from its truncation 2 and fails; 3E10 is integral but fails
  // the int range check below.
  if (fNumber != std::trunc(fNumber)) return false;
  return fNumber >= static_cast<double>(std::numeric_limits<int>::min()) &&
         fNumber <= static_cast<double>(std::numeric_limits<int>::max());
}

bool TokenInfoObj::IsVarName() const {
  // Only unquoted words can be variable names, so a literal never qualifies even when its content
  // would.
  return fType == TokenType::Word && VexaVarName::IsValidName(fString);
}

bool TokenInfoObj::IsCrossing() const {
  return IsOperator(OperatorCode::kAsterisk) || IsOperator(OperatorCode::kBy);
}

int TokenInfoObj::getInteger() const {
  // A non-number or NaN gives 0. Infinities fall through to the clamps below.
  if (fType != TokenType::Number || std::isnan(fNumber)) return 0;
  constexpr double lo = static_cast<double>(std::numeric_limits<int>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<int>::max());
  // The bounds are compared as doubles before casting, because casting a double outside the int
  // range to int is undefined; 3E10 gives INT_MAX.
  if (fNumber <= lo) return std::numeric_limits<int>::min();
  if (fNumber >= hi) return std::numeric_limits<int>::max();
  return static_cast<int>(fNumber);
}

std::string TokenInfoObj::getUpperString() const { return GetUpperString(fString); }

std::string TokenInfoObj::Describe() const {
  if (fText.size() <= kMaxShownLength) return fText;
  // Cut at a character boundary: never inside a multi-byte UTF-8 character.
  std::size_t cut = kMaxShownLength - 3;
  while (cut > 0 && (static_cast<unsigned char>(fText[cut]) & 0xC0) == 0x80) --cut;
  return fText.substr(0, cut) + "...";
}
