// Splits the text of one command into tokens.
//
// Lexical rules:
// - Words start with a letter, '@', '#', '$', '_' or a non-ASCII byte and go on
//   with letters, digits and '_', '@', '#', '$', non-ASCII bytes, and '.' when
//   a word character follows it ("model.xml", "x.1"). The word BY becomes the
//   crossing operator (code 10).
// - Numbers: digits with an optional fraction and exponent, or a leading
//   fraction, with an optional sign glued to them: 3, -3, +2, .5, 2.5E-3,
//   1E-17. A number glued to letters ("3abc", "1.2.3") is an error.
// - Literals: '...' or "...", a doubled quote standing for one quote inside;
//   a literal must close on its line.
// - Operators: / = ( ) , : * (codes in GrammarCodes.h).
// - The command ends with a period that is the last thing on its line (only
//   blanks follow it before the line break or the end of the text). A period
//   inside a number or a word does not end it, nor does "95." followed by more
//   text on the same line (that is the number 95). Only blank text may follow
//   the ending period. The period is optional at the very end of the text.
// - The text must be valid UTF-8 (in words and literals, the only places
//   where bytes above 0x7F may stand).
// Tokens carry their line and column (1-based, columns in bytes). The first
// lexical error is reported through the ParserMessage and tokenizing stops.
// The work is linear in the length of the text.
#pragma once

#include <string_view>

#include "host/procedure/parser/ParserMessage.h"
#include "host/procedure/parser/VEXA_TokenSequence.h"

class CommandTokenizer {
 public:
  // Returns true when the whole text was tokenized into `out`; false after
  // reporting the first lexical error (then `out` holds the tokens before it).
  static bool Tokenize(std::string_view text, ParserMessage& messages, VEXA_TokenSequence& out);
};
