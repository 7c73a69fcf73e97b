// One token of a command: a word (keyword or name), a number, a quoted
// literal or an operator, with the place where it was written.
//
// Numbers keep their value as a double; a number is also an integer when its
// value is integral and fits an int ("3", "3.0" and "3E2" are integers, "2.5"
// is not). Words keep their spelling; the reserved word BY is an operator
// (code 10, the word form of crossing), and '*' is the other crossing
// operator (code 34). A literal keeps its text without the quotes, doubled
// quotes inside it reduced to one.
#pragma once

#include <string>

#include "host/procedure/output/MessageLocation.h"
#include "host/procedure/data/VexaVarName.h"

enum class TokenType { Word, Number, Literal, Operator };

class TokenInfoObj {
 public:
  static TokenInfoObj MakeWord(std::string text, MessageLocation where);
  static TokenInfoObj MakeNumber(std::string text, double value, MessageLocation where);
  // `content` is the literal's value, `written` its text with the quotes.
  static TokenInfoObj MakeLiteral(std::string content, std::string written, MessageLocation where);
  static TokenInfoObj MakeOperator(std::string text, int code, MessageLocation where);

  TokenType getType() const { return fType; }
  bool IsInteger() const;
  bool IsNumber() const { return fType == TokenType::Number; }
  bool IsString() const { return fType == TokenType::Word; } // an unquoted word
  bool IsLiteral() const { return fType == TokenType::Literal; }
  bool IsVarName() const;       // a word that is a valid variable name
  bool IsOperator() const { return fType == TokenType::Operator; }
  bool IsOperator(int code) const { return fType == TokenType::Operator && fOperatorCode == code; }
  bool IsCrossing() const;      // '*' or BY

  // Value accessors. getInteger is the value rounded toward zero and clamped
  // to the int range (meaningful when IsInteger); getNumber is 0 for a token
  // that is no number.
  int getInteger() const;
  double getNumber() const { return fNumber; }
  // The word as written, or the literal's content, or the operator's text.
  const std::string& getString() const { return fString; }
  std::string getUpperString() const;
  VexaVarName getVarName() const { return VexaVarName(fString); }
  int getOperatorCode() const { return fOperatorCode; }

  // The token exactly as written (a literal with its quotes).
  const std::string& getText() const { return fText; }
  int getLine() const { return fWhere.fLine; }
  int getColumn() const { return fWhere.fColumn; }
  MessageLocation Where() const { return fWhere; }

  // The token as quoted in a message: its written text, shortened to at most
  // kMaxShownLength bytes with "..." so that a huge token cannot flood a message.
  std::string Describe() const;
  static constexpr std::size_t kMaxShownLength = 40;

 private:
  TokenType fType = TokenType::Word;
  std::string fString;
  std::string fText;
  double fNumber = 0.0;
  int fOperatorCode = 0;
  MessageLocation fWhere;
};
