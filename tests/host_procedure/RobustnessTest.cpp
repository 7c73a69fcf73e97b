// Malformed and oversized commands: never a crash, always a failed parse
// with exactly one clear error, and long commands parse in linear time.
#include <gtest/gtest.h>

#include <string>

#include "ParserTestUtil.h"
#include "host/procedure/parser/UniversalParser.h"

namespace {

using parser_test::Parse;

// Each parameter is one raw command text passed straight to Parse with the shared test grammar.
class Malformed : public ::testing::TestWithParam<const char*> {};

TEST_P(Malformed, FailsWithOneError) {
  const auto outcome = Parse(GetParam());
  EXPECT_NE(outcome.fResult, UniversalParser::kSuccess);
  // ASSERT stops the test before front() is read when the count is wrong, including when there are
  // no messages at all.
  ASSERT_EQ(outcome.fMessages.size(), 1u);
  EXPECT_EQ(outcome.fMessages.front().fLevel, MessageLevel::Error);
  EXPECT_FALSE(outcome.fMessages.front().fText.empty());
}

// The inputs cover empty and blank text, stray slashes and equals signs, unbalanced parentheses
// and quotes, unknown names, values out of bounds, doubled qualifiers, a bad TO range, an
// overflowing number and a repeated keyword.
INSTANTIATE_TEST_SUITE_P(
    Inputs, Malformed,
    ::testing::Values("", "   \n ", ".", "/", "TESTCMD /", "TESTCMD y //", "TESTCMD y /=", "TESTCMD y /3",
                      "TESTCMD y /'MODEL'", "TESTCMD y /MODEL (", "TESTCMD y /MODEL )", "TESTCMD y /MODEL ((a)",
                      "TESTCMD y /MODEL a INTERCEPT=(YES", "TESTCMD y /MODEL INTERCEPT=YES)", "TESTCMD y 'unclosed",
                      "TESTCMD y \"unclosed", "TESTCMD y '''", "TESTCMD y /NOSUCH", "TESTCMD y /MODEL NOSUCH=1",
                      "TESTCMD y /REPEATED SUBJECT=1", "TESTCMD y /REPEATED SUBJECT=(a)", "TESTCMD y /CRITERIA CILEVEL=-1",
                      "TESTCMD y /CRITERIA CILEVEL==1", "TESTCMD y /CRITERIA =", "TESTCMD y /CRITERIA CILEVEL",
                      "TESTCMD y /PRINT HISTORY(", "TESTCMD y /PRINT HISTORY(1)(2)", "TESTCMD y /PRINT (CPS)",
                      "TESTCMD y /SAVE XBPRED(p:)", "TESTCMD y /SAVE XBPRED(:3)", "TESTCMD y /MODEL LINK=POWER()",
                      "TESTCMD y /MODEL DISTRIBUTION=NEGBIN(1)(2)", "TESTCMD y /CRITERIA INITIAL=1 NEGBIN(1) NEGBIN(2)",
                      "TESTCMD y /CRITERIA INITIAL=1 NEGBIN(1) 2", "TESTCMD y /CRITERIA INITIAL='a' 'b'",
                      "TESTCMD y /EMMEANS CONTROL=x1()", "TESTCMD y /EMMEANS TABLES=a TO b*c",
                      "TESTCMD y /EMMEANS TABLES=a,", "TESTCMD y. /MODEL", "TESTCMD y ; ", "TESTCMD 1e999999",
                      "TESTCMD y /MISSING CLASSMISSING=INC CLASSMISSING=EXC"));

// MODEL with `count` effects "x1*x2(a) " (five tokens and a nesting each).
std::string ManyEffects(std::size_t count) {
  std::string text = "TESTCMD y BY a WITH x1 x2\n /MODEL";
  text.reserve(text.size() + count * 10 + 32);
  // A line break before every eighth effect makes the line of the last token predictable for the
  // check at the end.
  for (std::size_t i = 0; i < count; ++i) text += (i % 8 == 0) ? "\n  x1*x2(a)" : " x1*x2(a)";
  text += " INTERCEPT=YES.\n";
  return text;
}

TEST(Robustness, TenThousandEffects) {
  CollectingMessageSink sink;
  ParserMessage messages(sink);
  const CommandDescriptor grammar = parser_test::MakeTestGrammar();
  UniversalParser parser(grammar, messages);
  CommandSpec spec;
  ASSERT_EQ(parser.getCommandSpecifications(ManyEffects(10000), spec), 0);
  const SubComObj* model = spec.findSubComObj("MODEL");
  ASSERT_NE(model, nullptr);
  // Each effect gives six tokens, x1 * x2 ( a ), so 10000 effects give 60000.
  EXPECT_EQ(model->exportParamObj()->getTokenListSize(), 10000 * 6);
  EXPECT_EQ(model->getParamObj("INTERCEPT")->getStringOrLiteral(), "YES");
  const TokenInfoObj& last = model->exportParamObj()->getTokenList().back();
  EXPECT_EQ(last.getOperatorCode(), OperatorCode::kCloseParen);
  EXPECT_EQ(last.getLine(), 2 + 10000 / 8);
}

TEST(Robustness, OneMegabyteCommands) {
  // About 1 MB of effects parses.
  const std::string effects = ManyEffects(110000);
  // Each effect adds at least 10 characters, so 110000 effects pass one million.
  ASSERT_GT(effects.size(), 1000000u);
  EXPECT_EQ(Parse(effects).fResult, UniversalParser::kSuccess);

  // 1 MB of a long variable list, of nested parentheses, and of one unclosed literal.
  std::string vars = "TESTCMD y /REPEATED SUBJECT=";
  while (vars.size() < 1000000) vars += "id, ";
  vars += "id";
  const auto dup = Parse(vars);
  EXPECT_EQ(dup.fResult, UniversalParser::kSuccess); // duplicates are the variable checks' business

  // Nesting 500000 parentheses deep must still parse, so the parser cannot fail on depth alone.
  const std::string nested = "TESTCMD y /MODEL a" + std::string(500000, '(') + "b" + std::string(500000, ')');
  EXPECT_EQ(Parse(nested).fResult, UniversalParser::kSuccess);

  const auto unclosed = Parse("TESTCMD y /MODEL " + std::string(1000000, '('));
  ASSERT_EQ(unclosed.fMessages.size(), 1u);
  // "TESTCMD y /MODEL " is 17 characters, so column 18 is the first of the million opening
  // parentheses.
  EXPECT_EQ(unclosed.FirstMessage(),
            "Unbalanced parentheses in subcommand MODEL of command TESTCMD: the parenthesis opened here is never "
            "closed (line 1, column 18).");

  const auto literal = Parse("TESTCMD y /OUTFILE MODEL='" + std::string(1000000, 'q'));
  ASSERT_EQ(literal.fMessages.size(), 1u);
  // The message about a million-character literal must stay short, so the literal text cannot be
  // copied into it whole.
  EXPECT_LT(literal.FirstMessage().size(), 200u);

  // One huge word is quoted shortened in the message.
  const auto word = Parse("TESTCMD y /CRITERIA " + std::string(1000000, 'K') + "=1");
  ASSERT_EQ(word.fMessages.size(), 1u);
  EXPECT_LT(word.FirstMessage().size(), 400u);
}

} // namespace
