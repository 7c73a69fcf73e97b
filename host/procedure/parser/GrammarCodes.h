// The codes with which a procedure declares its command grammar to the parser,
// and the operator codes that the tokenizer gives to punctuation. The numeric
// values are fixed host codes: procedures written against the host pass them
// as numbers, and the enumerators only name them.
#pragma once

// What a subcommand is.
enum class SubComKind : int {
  Leading = 0,       // the unnamed specification between the command name and the first '/'
  KeywordValue = 1,  // named subcommand of KEYWORD = value pairs (and flags)
  KeywordList = 2,   // named subcommand listing keywords, each with an optional parenthesised value
};

// What a keyword's value is.
enum class ValueKind : int {
  Flag = 1,           // the keyword alone, no value
  TokenList = 2,      // the tokens of the value, kept for the procedure to read itself
  Word = 3,           // one word of the declared set (addStringValue)
  Number = 7,         // one number within the declared bounds (or a declared word)
  NumberList = 8,     // one or more numbers, each within the declared bounds
  Integer = 9,        // one integer within the declared bounds (or a declared word)
  NewVarName = 15,    // a name for a new variable; a root name may carry ':' and a count
  VarList = 17,       // variable names, 'TO' ranges, crossed terms, optional qualifiers
  FilePath = 20,      // a quoted (or plain-word) file name
  SysFileSpec = 22,   // a file specification, resolved with ParamObj::processSysFileSpec
  FileOrDataSet = 23, // a quoted file name, or the name of a data set as a word
  Qualified = 26,     // a main value followed by an optional parenthesised qualifier
  Alternatives = 27,  // one word of a set, some words taking a parenthesised value
  Initial = 28,       // a number list with optional keyword alternatives, or a quoted file
};

// Whether a bound admits the bound itself.
enum class BoundaryOption : int {
  Inclusive = 1,
  Exclusive = 2,
};

// How a keyword's value is attached to the keyword.
enum class BlockOption : int {
  Equals = 0,               // KEYWORD = value
  Parenthesized = 1,        // KEYWORD(value), the parentheses required
  OptionalParenthesized = 2 // KEYWORD or KEYWORD(value)
};

// Whether a qualifier (setQualifDesc) must be given.
enum class QualifOption : int {
  Optional = 0,
  Required = 1,
};

// Operator codes of punctuation tokens (TokenInfoObj::getOperatorCode).
// 10, 13, 14, 16 and 34 are the host codes of the effect syntax; 0 marks a
// token that is no operator.
namespace OperatorCode {
inline constexpr int kNone = 0;
inline constexpr int kSlash = 1;      // '/'
inline constexpr int kEquals = 2;     // '='
inline constexpr int kComma = 3;      // ','
inline constexpr int kBy = 10;        // BY, the word form of crossing
inline constexpr int kOpenParen = 13; // '('
inline constexpr int kCloseParen = 14;// ')'
inline constexpr int kColon = 16;     // ':' of a root name with a count
inline constexpr int kAsterisk = 34;  // '*', crossing
} // namespace OperatorCode
