// The command tokenizer: every token form, positions, the terminating period,
// and one clear message for each lexical error.
#include <gtest/gtest.h>

#include <string>

#include "host/procedure/parser/CommandTokenizer.h"
#include "host/procedure/parser/GrammarCodes.h"

namespace {

// "W:word N:value L:content O:op(code)" for each token.
std::string Show(const VEXA_TokenSequence& seq) {
  // Builds one line per sequence, with the tokens joined by single spaces and each tagged by its
  // type, so a whole tokenization can be compared as one string.
  std::string out;
  for (const TokenInfoObj& t : seq.Tokens()) {
    if (!out.empty()) out += ' ';
    switch (t.getType()) {
      case TokenType::Word: out += "W:" + t.getString(); break;
      // std::to_string prints six decimals and substr(0, 8) cuts that text, so 2500 becomes
      // "2500.000" and 1E-17 becomes "0.000000". The trailing i appears only when the token
      // reports IsInteger, which is how the expected texts tell 1E-17 apart from an exact zero.
      case TokenType::Number: out += "N:" + std::to_string(t.getNumber()).substr(0, 8) + (t.IsInteger() ? "i" : ""); break;
      case TokenType::Literal: out += "L:" + t.getString(); break;
      // The operator's code is appended straight after its text, so BY with code 10 shows as
      // "O:BY10".
      case TokenType::Operator: out += "O:" + t.getString() + std::to_string(t.getOperatorCode()); break;
    }
  }
  // The terminating period is a flag on the sequence, not a token, so it shows only as a trailing
  // " ."; "KORVEL y." and "KORVEL y" differ only here.
  if (seq.HasTerminator()) out += " .";
  return out;
}

// One tokenizing case: the command text and the Show output expected for it.
struct LexCase {
  const char* fText;
  const char* fExpected;
};

class TokenizeOk : public ::testing::TestWithParam<LexCase> {};

TEST_P(TokenizeOk, ProducesTokens) {
  CollectingMessageSink sink;
  ParserMessage messages(sink);
  // Naming the command lets any message text carry it, as the error cases check.
  messages.SetCommandName("KORVEL");
  VEXA_TokenSequence seq;
  // On failure the first collected message is printed, which is the reason the tokenizer gave.
  ASSERT_TRUE(CommandTokenizer::Tokenize(GetParam().fText, messages, seq))
      << (sink.Entries().empty() ? "" : sink.Entries().front().fText);
  EXPECT_EQ(Show(seq), GetParam().fExpected);
  // A successful tokenization must also leave no message of any level.
  EXPECT_TRUE(sink.Entries().empty());
}

// The cases pin the edges of the period and sign rules. "3." at the end is the number 3 plus the
// terminator, while "95." followed by more text is just 95. "x.1" and "model.xml" stay words, a
// sign attached to digits is part of the number, and "1E-400" reads as an integer zero. BY becomes
// an operator in either case while WITH stays a word, and empty or blank text gives no tokens and
// no terminator.
INSTANTIATE_TEST_SUITE_P(
    Forms, TokenizeOk,
    ::testing::Values(
        LexCase{"KORVEL y BY a WITH x", "W:KORVEL W:y O:BY10 W:a W:WITH W:x"},
        LexCase{"korvel y by a", "W:korvel W:y O:by10 W:a"},
        LexCase{"1E-17 .5 -3 +2 2.5e3 1e+2 3", "N:0.000000 N:0.500000 N:-3.00000i N:2.000000i N:2500.000i N:100.0000i N:3.000000i"},
        LexCase{"'it''s' \"say \"\"hi\"\"\" 'a\"b' ''", "L:it's L:say \"hi\" L:a\"b L:"},
        LexCase{"/MODEL=a*b(c) : ,", "O:/1 W:MODEL O:=2 W:a O:*34 W:b O:(13 W:c O:)14 O::16 O:,3"},
        LexCase{"OUTFILE MODEL=model.xml x.1 .", "W:OUTFILE W:MODEL O:=2 W:model.xml W:x.1 ."},
        LexCase{"KORVEL y.", "W:KORVEL W:y ."},
        LexCase{"MAXIT=3.\n", "W:MAXIT O:=2 N:3.000000i ."},
        LexCase{"CILEVEL=95. /PRINT", "W:CILEVEL O:=2 N:95.00000i O:/1 W:PRINT"},
        LexCase{"x 1E-17.  \n \t\n", "W:x N:0.000000 ."},
        LexCase{"a\n.\n", "W:a ."},
        LexCase{"@x #y $z _q caf\xC3\xA9", "W:@x W:#y W:$z W:_q W:caf\xC3\xA9"},
        LexCase{"\xEF\xBB\xBFKORVEL", "W:KORVEL"},
        LexCase{"1E-400", "N:0.000000i"},
        LexCase{"", ""},
        LexCase{"   \n\t ", ""}));

// Lines and columns count from 1 and a tab counts as one column. In "  /MODEL a*b" the slash is at
// column 3, MODEL at 4, and a, * and b at 10, 11 and 12, while the literal after the tab starts at
// column 2.
TEST(Tokenizer, PositionsAreLineAndColumn) {
  CollectingMessageSink sink;
  ParserMessage messages(sink);
  VEXA_TokenSequence seq;
  ASSERT_TRUE(CommandTokenizer::Tokenize("KORVEL y\n  /MODEL a*b\n\t'q'", messages, seq));
  // Eight tokens: KORVEL, y, /, MODEL, a, *, b and the literal.
  ASSERT_EQ(seq.Size(), 8u);
  const int expected[][2] = {{1, 1}, {1, 8}, {2, 3}, {2, 4}, {2, 10}, {2, 11}, {2, 12}, {3, 2}};
  for (std::size_t i = 0; i < seq.Size(); ++i) {
    EXPECT_EQ(seq[i].getLine(), expected[i][0]) << i;
    EXPECT_EQ(seq[i].getColumn(), expected[i][1]) << i;
  }
}

TEST(Tokenizer, TokenAccessors) {
  CollectingMessageSink sink;
  ParserMessage messages(sink);
  VEXA_TokenSequence seq;
  ASSERT_TRUE(CommandTokenizer::Tokenize("age 2.5 3E2 'Lit' TO 3000000000 by", messages, seq));
  // A plain word counts both as a string and as a variable name.
  EXPECT_TRUE(seq[0].IsVarName());
  EXPECT_TRUE(seq[0].IsString());
  EXPECT_EQ(seq[0].getUpperString(), "AGE");
  EXPECT_EQ(seq[0].getVarName(), VexaVarName("AGE"));
  EXPECT_TRUE(seq[1].IsNumber());
  EXPECT_FALSE(seq[1].IsInteger());
  EXPECT_TRUE(seq[2].IsInteger());
  // 3E2 is written with an exponent yet is integral, so it reports as the integer 300, while 2.5
  // does not.
  EXPECT_EQ(seq[2].getInteger(), 300);
  EXPECT_TRUE(seq[3].IsLiteral());
  EXPECT_FALSE(seq[3].IsString());
  EXPECT_FALSE(seq[3].IsVarName());
  // getText keeps the quotes as written, whereas getString, used by Show, gives only the content.
  EXPECT_EQ(seq[3].getText(), "'Lit'");
  EXPECT_TRUE(seq[4].IsString());
  EXPECT_FALSE(seq[4].IsVarName()); // reserved word
  EXPECT_TRUE(seq[5].IsNumber());
  EXPECT_FALSE(seq[5].IsInteger()); // beyond the int range
  // Lower-case "by" is still recognized as the crossing operator, and so it is not a variable
  // name.
  EXPECT_TRUE(seq[6].IsCrossing());
  EXPECT_FALSE(seq[6].IsVarName());
}

// One refused text and the exact single message it must produce.
struct LexErrorCase {
  const char* fText;
  const char* fMessage;
};

class TokenizeError : public ::testing::TestWithParam<LexErrorCase> {};

TEST_P(TokenizeError, ReportsOneClearMessage) {
  CollectingMessageSink sink;
  ParserMessage messages(sink);
  messages.SetCommandName("KORVEL");
  VEXA_TokenSequence seq;
  EXPECT_FALSE(CommandTokenizer::Tokenize(GetParam().fText, messages, seq));
  // Exactly one message per lexical error, at Error level; a second message would fail here.
  ASSERT_EQ(sink.Entries().size(), 1u);
  EXPECT_EQ(sink.Entries().front().fLevel, MessageLevel::Error);
  EXPECT_EQ(sink.Entries().front().fText, GetParam().fMessage);
}

// Columns point at the start of the offending token for quotes, numbers and stray characters, but
// at the bad byte itself for invalid UTF-8: column 11 after "caf" and column 10 inside the
// literal. A quote cannot span a line end, and a sign separated from its digits is refused. An
// invalid byte inside a number shows as ? in the message, and text after the terminating period is
// reported at its own position on the next line.
INSTANTIATE_TEST_SUITE_P(
    Errors, TokenizeError,
    ::testing::Values(
        LexErrorCase{"KORVEL y 'abc",
                     "The quoted text starting here is not closed before the end of the line (command KORVEL) "
                     "(line 1, column 10)."},
        LexErrorCase{"KORVEL y \"ab\ncd\"",
                     "The quoted text starting here is not closed before the end of the line (command KORVEL) "
                     "(line 1, column 10)."},
        LexErrorCase{"KORVEL y ; x", "Unexpected character ';' in command KORVEL (line 1, column 10)."},
        LexErrorCase{"KORVEL y . /MODEL", "Unexpected character '.' in command KORVEL (line 1, column 10)."},
        LexErrorCase{"KORVEL 3abc", "3abc is not a valid number (command KORVEL) (line 1, column 8)."},
        LexErrorCase{"KORVEL 1.2.3", "1.2.3 is not a valid number (command KORVEL) (line 1, column 8)."},
        LexErrorCase{"KORVEL 1E999", "The number 1E999 is too large (command KORVEL) (line 1, column 8)."},
        LexErrorCase{"KORVEL caf\xC3", "The text of command KORVEL is not valid UTF-8 here (line 1, column 11)."},
        LexErrorCase{"KORVEL 'a\xED\xA0\x80'", "The text of command KORVEL is not valid UTF-8 here (line 1, column 10)."},
        LexErrorCase{"KORVEL \xC0\xAF", "The text of command KORVEL is not valid UTF-8 here (line 1, column 8)."},
        LexErrorCase{"KORVEL 3\xFFx", "3?x is not a valid number (command KORVEL) (line 1, column 8)."},
        LexErrorCase{"KORVEL - 3", "Unexpected character '-' in command KORVEL (line 1, column 8)."},
        LexErrorCase{"KORVEL y.\n/MODEL a.",
                     "Unexpected /MODEL after the period that ends command KORVEL (line 2, column 1)."}));

TEST(Tokenizer, NulInsideTextIsRefused) {
  // The explicit length of 10 keeps the embedded NUL and the z; building the string from the
  // literal alone would stop at the NUL.
  const std::string text("KORVEL y\0z", 10);
  CollectingMessageSink sink;
  ParserMessage messages(sink);
  messages.SetCommandName("KORVEL");
  VEXA_TokenSequence seq;
  EXPECT_FALSE(CommandTokenizer::Tokenize(text, messages, seq));
  ASSERT_EQ(sink.Entries().size(), 1u);
  // The NUL is reported as a hex byte at its own column, 9.
  EXPECT_EQ(sink.Entries().front().fText, "Unexpected character byte 0x00 in command KORVEL (line 1, column 9).");
}

TEST(Tokenizer, ShortenedTokensKeepWholeCharacters) {
  std::string word;
  for (int i = 0; i < 30; ++i) word += "\xC3\xA9";  // 60 bytes of two-byte letters
  CollectingMessageSink sink;
  ParserMessage messages(sink);
  VEXA_TokenSequence seq;
  ASSERT_TRUE(CommandTokenizer::Tokenize(word, messages, seq));
  // getString keeps all 60 bytes and only Describe shortens, to 36 bytes plus "...". That is 18 of
  // the two-byte characters, none of them split.
  EXPECT_EQ(seq[0].getString(), word);
  EXPECT_EQ(seq[0].Describe(), word.substr(0, 36) + "...");
}

TEST(Tokenizer, HugeTokenIsShortenedInMessages) {
  // "1" followed by 5000 x's forms one token that begins with a digit, so it is refused as a
  // number.
  const std::string text = "KORVEL 1" + std::string(5000, 'x');
  CollectingMessageSink sink;
  ParserMessage messages(sink);
  messages.SetCommandName("KORVEL");
  VEXA_TokenSequence seq;
  EXPECT_FALSE(CommandTokenizer::Tokenize(text, messages, seq));
  ASSERT_EQ(sink.Entries().size(), 1u);
  // The message stays under 120 bytes even for a 5001-byte token, yet it still shows the token's
  // start.
  EXPECT_LT(sink.Entries().front().fText.size(), 120u);
  EXPECT_NE(sink.Entries().front().fText.find("1xxx"), std::string::npos);
}

} // namespace
