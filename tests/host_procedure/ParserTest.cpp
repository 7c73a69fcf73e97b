// The command parser against the test grammar (ParserTestUtil): each row is
// a command text and either the whole expected parse or the one exact message
// of a refused command.
#include <gtest/gtest.h>

#include "ParserTestUtil.h"
#include "host/procedure/parser/UniversalParser.h"

namespace {

using parser_test::Parse;

// One row type serves both suites. fText is the whole command text; fExpected is either the parse
// dump (ParsesTo) or the single error text (RefusedWith).
struct ParseCase {
  const char* fText;
  // For ParsesTo an empty string is a valid expectation: the bare "TESTCMD" row parses to an empty
  // dump.
  const char* fExpected;
};

class ParsesTo : public ::testing::TestWithParam<ParseCase> {};

// The row is parsed with the test grammar and must give kSuccess, the exact dump and an empty
// message list. A command that parses but also raises a warning or note therefore still fails its
// row.
TEST_P(ParsesTo, ExpectedSpecification) {
  const auto outcome = Parse(GetParam().fText);
  // Streaming the first message makes a failing row show the parser's own reason instead of only a
  // result code.
  ASSERT_EQ(outcome.fResult, UniversalParser::kSuccess) << outcome.FirstMessage();
  EXPECT_EQ(outcome.fDump, GetParam().fExpected);
  EXPECT_TRUE(outcome.fMessages.empty());
}

// As the dumps show, the leading specification comes first, its variable list in angle brackets
// inside braces. Each subcommand follows under its full name, in input order, with parameters
// joined by "; ". Abbreviations and lower case expand to full upper-case names, so "crit maxit=50"
// dumps as CRITERIA MAXITERATIONS=50. 1E-4 dumps as 0.0001. Number lists separated by blanks or
// commas become (0.5,1,-2). Unquoted file names are quoted, and a bare data set name gets
// "dataset:". "c BY a" in TABLES dumps as c*a.
INSTANTIATE_TEST_SUITE_P(
    Grammar, ParsesTo,
    ::testing::Values(
        ParseCase{"TESTCMD y BY a WITH x1 /MODEL a b a*b INTERCEPT=NO",
                  "{<y BY a WITH x1>} MODEL{<a b a * b>; INTERCEPT=NO}"},
        // Abbreviations of subcommands, keywords and words; any letter case.
        ParseCase{"testcmd y /crit maxit=50 cil=90 /mod dist=negbin(mle) link=power(-1)",
                  "{<y>} CRITERIA{MAXITERATIONS=50; CILEVEL=90} MODEL{DISTRIBUTION=NEGBIN(MLE); LINK=POWER(-1)}"},
        ParseCase{"TESTCMD y /CRITERIA PCONVERGE=1E-4(RELATIVE) ANALYSISTYPE=ALL(LR) SCALE=DEVIANCE",
                  "{<y>} CRITERIA{PCONVERGE=0.0001(RELATIVE); ANALYSISTYPE=ALL(LR); SCALE=DEVIANCE}"},
        ParseCase{"TESTCMD y /CRITERIA ANALYSISTYPE=3 PCONVERGE=0 SCALE=2.5 CILEVEL=0",
                  "{<y>} CRITERIA{ANALYSISTYPE=3; PCONVERGE=0; SCALE=2.5; CILEVEL=0}"},
        ParseCase{"TESTCMD y /CRITERIA INITIAL=0.5 1, -2 NEGBIN(1.5) FIXED=0 .5 1",
                  "{<y>} CRITERIA{INITIAL=(0.5,1,-2) NEGBIN=1.5; FIXED=(0,0.5,1)}"},
        ParseCase{"TESTCMD y /CRITERIA INITIAL='init file.csv' METHOD=FISHER",
                  "{<y>} CRITERIA{INITIAL='init file.csv'; METHOD=FISHER}"},
        ParseCase{"TESTCMD y /CRITERIA METHOD=FISHER(3)", "{<y>} CRITERIA{METHOD=FISHER(3)}"},
        ParseCase{"TESTCMD y /REPEATED SUBJECT=id WITHINSUBJECT=a TO c CORRTYPE=AR(1)",
                  "{<y>} REPEATED{SUBJECT=id; WITHINSUBJECT=a TO c; CORRTYPE=AR(1)}"},
        ParseCase{"TESTCMD y /REPEATED SUBJECT=id, a CORRTYPE=FIXED(0.2 0.3, 1)",
                  "{<y>} REPEATED{SUBJECT=id a; CORRTYPE=FIXED((0.2,0.3,1))}"},
        // EMMEANS may be empty and repeated; CONTROL values are per variable.
        ParseCase{"TESTCMD y /EMMEANS /EMMEANS TABLES=a*b c BY a CONTROL=x1(MEAN) x2(2.5) CONTRAST=SIMPLE('lo')",
                  "{<y>} EMMEANS{} EMMEANS{TABLES=a*b c*a; CONTROL=x1(MEAN) x2(2.5); CONTRAST=SIMPLE(['lo'])}"},
        ParseCase{"TESTCMD y /EMMEANS CONTRAST=SIMPLE", "{<y>} EMMEANS{CONTRAST=SIMPLE}"},
        ParseCase{"TESTCMD y /PRINT CPS HISTORY(5) SOLUTION(EXP) FIT",
                  "{<y>} PRINT{CPS; HISTORY=5; SOLUTION=EXPONENTIATED; FIT}"},
        ParseCase{"TESTCMD y /PRINT HISTORY SOLUTION", "{<y>} PRINT{HISTORY; SOLUTION}"},
        ParseCase{"TESTCMD y /SAVE XBPRED(pred:5) RESID ROOTED(r : 3)",
                  "{<y>} SAVE{XBPRED=pred:5; RESID; ROOTED=[r : 3]}"},
        ParseCase{"TESTCMD y /OUTFILE COVB='c.csv' MODEL=model.xml SPEC=\"s.csv\"",
                  "{<y>} OUTFILE{COVB='c.csv'; MODEL='model.xml'; SPEC='s.csv'}"},
        ParseCase{"TESTCMD y /OUTFILE COVB=covdata", "{<y>} OUTFILE{COVB=dataset:covdata}"},
        // A variable named like a keyword stays in a list when no '=' follows it.
        ParseCase{"TESTCMD y /MODEL offset link a(b) b*c(a) INTERCEPT=YES",
                  "{<y>} MODEL{<offset link a ( b ) b * c ( a )>; INTERCEPT=YES}"},
        ParseCase{"TESTCMD y /MISSING=CLASSMISSING=INCLUDE", "{<y>} MISSING{CLASSMISSING=INCLUDE}"},
        ParseCase{"TESTCMD y /MODEL DISTRIBUTION=NEGBIN LINK=LOG OFFSET=w",
                  "{<y>} MODEL{DISTRIBUTION=NEGBIN; LINK=LOG; OFFSET=[w]}"},
        ParseCase{"TESTCMD y /MODEL DISTRIBUTION=TWEEDIE(1.5)", "{<y>} MODEL{DISTRIBUTION=TWEEDIE(1.5)}"},
        ParseCase{"TESTCMD\n  y (ORDER=DESCENDING)\n  /PRINT CPS.\n", "{<y ( ORDER = DESCENDING )>} PRINT{CPS}"},
        ParseCase{"TESTCMD /PRINT NONE", "PRINT{NONE}"},
        ParseCase{"TESTCMD", ""}));

// Same row type as ParsesTo, but every row must be refused.
class RefusedWith : public ::testing::TestWithParam<ParseCase> {};

// A row passes only with kSyntaxError, exactly one message, Error level and the exact text. A
// second follow-on message, or a warning instead of an error, fails it.
TEST_P(RefusedWith, OneExactMessage) {
  const auto outcome = Parse(GetParam().fText);
  EXPECT_EQ(outcome.fResult, UniversalParser::kSyntaxError);
  // ASSERT stops the test before front() could be read on an empty message list.
  ASSERT_EQ(outcome.fMessages.size(), 1u);
  EXPECT_EQ(outcome.fMessages.front().fLevel, MessageLevel::Error);
  EXPECT_EQ(outcome.fMessages.front().fText, GetParam().fExpected);
}

// Locations count from 1 and point at the offending token. In "TESTCMD y /" the missing name is
// reported at column 11, the '/' itself. In "/MO a" it is column 12, the name after the slash.
// "MO" is refused here, although "mod" and "crit" were accepted above. An empty command has no
// token and therefore no location. A keyword directly after '=' counts as a missing value. An
// unclosed parenthesis in MODEL is reported at its opening column even when a later '/' and ')'
// follow.
INSTANTIATE_TEST_SUITE_P(
    Structure, RefusedWith,
    ::testing::Values(
        ParseCase{"", "The command is empty; it must begin with TESTCMD."},
        ParseCase{"KORVEL y", "The command must begin with TESTCMD, not KORVEL (line 1, column 1)."},
        ParseCase{"TESTCMD y /",
                  "A '/' must be followed by a subcommand name of command TESTCMD, not the end of the command "
                  "(line 1, column 11)."},
        ParseCase{"TESTCMD y / /MODEL a",
                  "A '/' must be followed by a subcommand name of command TESTCMD, not / (line 1, column 13)."},
        ParseCase{"TESTCMD y /FOO x",
                  "Unknown subcommand FOO of command TESTCMD; the subcommands are MODEL, CRITERIA, REPEATED, "
                  "EMMEANS, PRINT, SAVE, OUTFILE and MISSING (line 1, column 12)."},
        ParseCase{"TESTCMD y /MO a",
                  "Unknown subcommand MO of command TESTCMD; the subcommands are MODEL, CRITERIA, REPEATED, "
                  "EMMEANS, PRINT, SAVE, OUTFILE and MISSING (line 1, column 12)."},
        ParseCase{"TESTCMD y /MODEL a /MODEL b",
                  "Subcommand MODEL may be given only once in command TESTCMD (line 1, column 21)."},
        ParseCase{"TESTCMD y /PRINT",
                  "Subcommand PRINT of command TESTCMD is empty; it needs at least one keyword (line 1, column 12)."},
        ParseCase{"TESTCMD y /CRITERIA FOO=1",
                  "Unknown keyword FOO in subcommand CRITERIA of command TESTCMD; the keywords are CILEVEL, "
                  "MAXITERATIONS, SCALE, PCONVERGE, ANALYSISTYPE, INITIAL, FIXED and METHOD (line 1, column 21)."},
        ParseCase{"TESTCMD y /MODEL a b LINKK=LOG",
                  "Unknown keyword LINKK in subcommand MODEL of command TESTCMD; the keywords are INTERCEPT, OFFSET, "
                  "DISTRIBUTION and LINK (line 1, column 22)."},
        ParseCase{"TESTCMD y /CRITERIA CILEVEL=90 FOO=1",
                  "Unknown keyword FOO in subcommand CRITERIA of command TESTCMD; the keywords are CILEVEL, "
                  "MAXITERATIONS, SCALE, PCONVERGE, ANALYSISTYPE, INITIAL, FIXED and METHOD (line 1, column 32)."},
        ParseCase{"TESTCMD y /CRITERIA 3",
                  "A keyword is expected in subcommand CRITERIA of command TESTCMD, not 3 (line 1, column 21)."},
        ParseCase{"TESTCMD y /MODEL LINK=CUM",
                  "The abbreviation CUM in subcommand MODEL of command TESTCMD is ambiguous: it may mean CUMLOGIT "
                  "or CUMPROBIT (line 1, column 23)."},
        ParseCase{"TESTCMD y /CRITERIA MAXITERATIONS=50 MAXIT=3",
                  "Keyword MAXITERATIONS is given more than once in subcommand CRITERIA of command TESTCMD "
                  "(line 1, column 38)."},
        ParseCase{"TESTCMD y /CRITERIA MAXITERATIONS 50",
                  "Keyword MAXITERATIONS in subcommand CRITERIA of command TESTCMD must be followed by '=' and its "
                  "value (line 1, column 21)."},
        ParseCase{"TESTCMD y /CRITERIA MAXITERATIONS=",
                  "Keyword MAXITERATIONS in subcommand CRITERIA of command TESTCMD needs a value (line 1, column 21)."},
        ParseCase{"TESTCMD y /CRITERIA CILEVEL=MAXITERATIONS=5",
                  "Keyword CILEVEL in subcommand CRITERIA of command TESTCMD needs a value (line 1, column 21)."},
        ParseCase{"TESTCMD y /MODEL a(b",
                  "Unbalanced parentheses in subcommand MODEL of command TESTCMD: the parenthesis opened here is "
                  "never closed (line 1, column 19)."},
        ParseCase{"TESTCMD y /MODEL a)b",
                  "Unbalanced parentheses in subcommand MODEL of command TESTCMD: this closing parenthesis has no "
                  "opening one (line 1, column 19)."},
        ParseCase{"TESTCMD y /MODEL a( /CRITERIA CILEVEL=90)",
                  "Unbalanced parentheses in subcommand MODEL of command TESTCMD: the parenthesis opened here is "
                  "never closed (line 1, column 19)."},
        ParseCase{"TESTCMD y (ORDER=DESC",
                  "Unbalanced parentheses in the leading specification of command TESTCMD: the parenthesis opened "
                  "here is never closed (line 1, column 11)."},
        ParseCase{"TESTCMD y 'abc", "The quoted text starting here is not closed before the end of the line "
                                    "(command TESTCMD) (line 1, column 11)."}));

// Value refusals point at the value token. "MAXITERATIONS=2.5" reports column 35, just past the
// '=' at 34. When the value is missing, the column is the keyword's: "MAXITERATIONS=" reports 21
// and "HISTORY()" reports 18. Range texts show which bounds are inclusive. CILEVEL=100 and
// TWEEDIE(2) must be "less than" the bound, while FIXED allows values up to 1 inclusive. A value
// of a word keyword is named with both words, as in "DISTRIBUTION TWEEDIE".
INSTANTIATE_TEST_SUITE_P(
    Values, RefusedWith,
    ::testing::Values(
        ParseCase{"TESTCMD y /CRITERIA MAXITERATIONS=2.5",
                  "Keyword MAXITERATIONS in subcommand CRITERIA of command TESTCMD needs an integer, not 2.5 "
                  "(line 1, column 35)."},
        ParseCase{"TESTCMD y /CRITERIA MAXITERATIONS=-1",
                  "The value -1 of keyword MAXITERATIONS in subcommand CRITERIA of command TESTCMD is out of range: "
                  "it must be greater than or equal to 0 (line 1, column 35)."},
        ParseCase{"TESTCMD y /CRITERIA CILEVEL=100",
                  "The value 100 of keyword CILEVEL in subcommand CRITERIA of command TESTCMD is out of range: it "
                  "must be less than 100 (line 1, column 29)."},
        ParseCase{"TESTCMD y /CRITERIA SCALE=0",
                  "The value 0 of keyword SCALE in subcommand CRITERIA of command TESTCMD is out of range: it must "
                  "be greater than 0 (line 1, column 27)."},
        ParseCase{"TESTCMD y /CRITERIA CILEVEL=abc",
                  "The value abc of keyword CILEVEL in subcommand CRITERIA of command TESTCMD has the wrong type: a "
                  "number is expected (line 1, column 29)."},
        ParseCase{"TESTCMD y /CRITERIA SCALE=FOO",
                  "Invalid value FOO for keyword SCALE in subcommand CRITERIA of command TESTCMD; the values are a "
                  "number, MLE, DEVIANCE or PEARSON (line 1, column 27)."},
        ParseCase{"TESTCMD y /CRITERIA CILEVEL=90 95",
                  "Unexpected 95 after the value of keyword CILEVEL in subcommand CRITERIA of command TESTCMD "
                  "(line 1, column 32)."},
        ParseCase{"TESTCMD y /CRITERIA FIXED=0.5 x",
                  "Keyword FIXED in subcommand CRITERIA of command TESTCMD needs a list of numbers; x is not a "
                  "number (line 1, column 31)."},
        ParseCase{"TESTCMD y /CRITERIA FIXED=0.5 1.5",
                  "The value 1.5 of keyword FIXED in subcommand CRITERIA of command TESTCMD is out of range: it "
                  "must be less than or equal to 1 (line 1, column 31)."},
        ParseCase{"TESTCMD y /CRITERIA PCONVERGE=1E-4(FOO)",
                  "Invalid value FOO for keyword PCONVERGE in subcommand CRITERIA of command TESTCMD; the values "
                  "are ABSOLUTE or RELATIVE (line 1, column 36)."},
        ParseCase{"TESTCMD y /CRITERIA PCONVERGE=(RELATIVE)",
                  "Keyword PCONVERGE in subcommand CRITERIA of command TESTCMD needs a value (line 1, column 31)."},
        ParseCase{"TESTCMD y /CRITERIA INITIAL=1 2 FOO(3)",
                  "Invalid value FOO for keyword INITIAL in subcommand CRITERIA of command TESTCMD; the values are "
                  "numbers followed by NEGBIN (line 1, column 33)."},
        ParseCase{"TESTCMD y /CRITERIA INITIAL=NEGBIN(3)",
                  "Keyword INITIAL in subcommand CRITERIA of command TESTCMD needs a list of numbers; NEGBIN is not "
                  "a number (line 1, column 29)."},
        ParseCase{"TESTCMD y /MODEL DISTRIBUTION=TWEEDIE",
                  "Keyword DISTRIBUTION TWEEDIE in subcommand MODEL of command TESTCMD needs its value in "
                  "parentheses (line 1, column 31)."},
        ParseCase{"TESTCMD y /MODEL DISTRIBUTION=TWEEDIE(2)",
                  "The value 2 of keyword DISTRIBUTION TWEEDIE in subcommand MODEL of command TESTCMD is out of "
                  "range: it must be less than 2 (line 1, column 39)."},
        ParseCase{"TESTCMD y /MODEL DISTRIBUTION=POISSON(2)",
                  "Keyword DISTRIBUTION POISSON in subcommand MODEL of command TESTCMD takes no value "
                  "(line 1, column 38)."},
        ParseCase{"TESTCMD y /MODEL DISTRIBUTION=NEGBIN(-1)",
                  "The value -1 of keyword DISTRIBUTION NEGBIN in subcommand MODEL of command TESTCMD is out of "
                  "range: it must be greater than or equal to 0 (line 1, column 38)."},
        ParseCase{"TESTCMD y /MODEL DISTRIBUTION=3",
                  "The value 3 of keyword DISTRIBUTION in subcommand MODEL of command TESTCMD has the wrong type: "
                  "one of NORMAL, POISSON, BINOMIAL, NEGBIN or TWEEDIE is expected (line 1, column 31)."},
        ParseCase{"TESTCMD y /MODEL LINK=POWER",
                  "Keyword LINK POWER in subcommand MODEL of command TESTCMD needs its value in parentheses "
                  "(line 1, column 23)."},
        ParseCase{"TESTCMD y /REPEATED SUBJECT=3",
                  "Keyword SUBJECT in subcommand REPEATED of command TESTCMD needs a variable name, not 3 "
                  "(line 1, column 29)."},
        ParseCase{"TESTCMD y /REPEATED SUBJECT='id'",
                  "Keyword SUBJECT in subcommand REPEATED of command TESTCMD needs a variable name, not 'id' "
                  "(line 1, column 29)."},
        ParseCase{"TESTCMD y /REPEATED SUBJECT=a*",
                  "Keyword SUBJECT in subcommand REPEATED of command TESTCMD needs a variable name, not the end of "
                  "the value (line 1, column 30)."},
        ParseCase{"TESTCMD y /REPEATED WITHINSUBJECT=a TO",
                  "Keyword WITHINSUBJECT in subcommand REPEATED of command TESTCMD needs a variable name, not the "
                  "end of the value (line 1, column 37)."},
        ParseCase{"TESTCMD y /REPEATED CORRTYPE=AR(x)",
                  "Keyword CORRTYPE AR in subcommand REPEATED of command TESTCMD needs an integer, not x "
                  "(line 1, column 33)."},
        ParseCase{"TESTCMD y /EMMEANS CONTROL=x1",
                  "A qualifier in parentheses must follow x1 in keyword CONTROL of subcommand EMMEANS of command "
                  "TESTCMD (line 1, column 28)."},
        ParseCase{"TESTCMD y /EMMEANS TABLES=a(b)",
                  "Unexpected ( after the value of keyword TABLES in subcommand EMMEANS of command TESTCMD "
                  "(line 1, column 28)."},
        ParseCase{"TESTCMD y /PRINT CPS=1",
                  "Keyword CPS in subcommand PRINT of command TESTCMD takes no value (line 1, column 21)."},
        ParseCase{"TESTCMD y /PRINT HISTORY(0)",
                  "The value 0 of keyword HISTORY in subcommand PRINT of command TESTCMD is out of range: it must "
                  "be greater than 0 (line 1, column 26)."},
        ParseCase{"TESTCMD y /PRINT HISTORY()",
                  "Keyword HISTORY in subcommand PRINT of command TESTCMD needs a value (line 1, column 18)."},
        ParseCase{"TESTCMD y /SAVE ROOTED",
                  "Keyword ROOTED in subcommand SAVE of command TESTCMD needs its value in parentheses "
                  "(line 1, column 17)."},
        ParseCase{"TESTCMD y /SAVE XBPRED('p')",
                  "'p' is not a valid name for a new variable (keyword XBPRED in subcommand SAVE of command "
                  "TESTCMD) (line 1, column 24)."},
        ParseCase{"TESTCMD y /SAVE XBPRED(p:0)",
                  "The value 0 of keyword XBPRED in subcommand SAVE of command TESTCMD is out of range: it must be "
                  "greater than 0 (line 1, column 26)."},
        ParseCase{"TESTCMD y /SAVE XBPRED(p:1.5)",
                  "Keyword XBPRED in subcommand SAVE of command TESTCMD needs an integer, not 1.5 "
                  "(line 1, column 26)."},
        ParseCase{"TESTCMD y /SAVE XBPRED(p q)",
                  "Unexpected q after the value of keyword XBPRED in subcommand SAVE of command TESTCMD "
                  "(line 1, column 26)."},
        ParseCase{"TESTCMD y /OUTFILE COVB=3",
                  "The value 3 of keyword COVB in subcommand OUTFILE of command TESTCMD has the wrong type: a "
                  "quoted file name or a data set name is expected (line 1, column 25)."},
        ParseCase{"TESTCMD y /OUTFILE MODEL=''",
                  "Invalid value '' for keyword MODEL in subcommand OUTFILE of command TESTCMD (line 1, column 26)."},
        ParseCase{"TESTCMD y /MISSING CLASSMISSING=maybe",
                  "Invalid value maybe for keyword CLASSMISSING in subcommand MISSING of command TESTCMD; the "
                  "values are EXCLUDE or INCLUDE (line 1, column 33)."}));

// This grammar declares no leading specification. A command made only of subcommands parses, but
// any token between the command name and the first '/' is refused.
TEST(Parser, LeadingSpecificationNeedsADeclaration) {
  CommandDescriptor grammar("PLAIN", "Plain");
  SubComDescriptor print("PRINT", SubComKind::KeywordList);
  print.addParamDesc(ParamDescriptor("ALL", ValueKind::Flag));
  grammar.addSubComDesc(print);
  // With no leading specification, the dump begins directly with the subcommand and has no empty
  // braces.
  EXPECT_EQ(Parse(grammar, "PLAIN /PRINT ALL").fDump, "PRINT{ALL}");
  const auto refused = Parse(grammar, "PLAIN y /PRINT ALL");
  EXPECT_EQ(refused.fResult, UniversalParser::kSyntaxError);
  // Column 7 is the "y" just after "PLAIN ".
  EXPECT_EQ(refused.FirstMessage(),
            "Unexpected y after the command name PLAIN; subcommands begin with '/' (line 1, column 7).");
}

// A grammar that breaks its own declaration rules gives kGrammarError rather than kSyntaxError.
// The message names the command, subcommand and keyword at fault.
TEST(Parser, MisdeclaredGrammarIsReportedNotParsed) {
  CommandDescriptor grammar("BAD", "Bad");
  SubComDescriptor sub("OPTS", SubComKind::KeywordValue);
  sub.addParamDesc(ParamDescriptor("MODE", ValueKind::Word)); // a Word value without words
  grammar.addSubComDesc(sub);
  // The command text itself would be acceptable; the refusal comes from the declaration alone.
  const auto outcome = Parse(grammar, "BAD /OPTS MODE=X");
  EXPECT_EQ(outcome.fResult, UniversalParser::kGrammarError);
  EXPECT_EQ(outcome.FirstMessage(), "Internal error in the grammar of command BAD: OPTS MODE declares no words.");
}

// The parser is used directly instead of Parse so the filled CommandSpec can be read.
// getCommandSpecifications returns 0 on success and keeps subcommands in input order, with the
// leading specification counted as one of them.
TEST(Parser, WalkingTheParsedCommand) {
  CollectingMessageSink sink;
  ParserMessage messages(sink);
  const CommandDescriptor grammar = parser_test::MakeTestGrammar();
  UniversalParser parser(grammar, messages);
  CommandSpec spec;
  ASSERT_EQ(parser.getCommandSpecifications(
                "TESTCMD y /EMMEANS TABLES=a /CRITERIA SCALE=MLE PCONVERGE=1E-8(ABS) /EMMEANS TABLES=b", spec),
            0);
  // Parsing records the command name in the ParserMessage, so messages raised later can name it.
  EXPECT_EQ(messages.GetCommandName(), "TESTCMD");
  // The four entries are the leading specification, EMMEANS, CRITERIA and EMMEANS. The named count
  // of 3 leaves out the leading one and counts the repeated EMMEANS twice.
  EXPECT_EQ(spec.getSubComListSize(), 4);
  EXPECT_EQ(spec.getNamedSubComCount(), 3);
  ASSERT_NE(spec.getLeadingSubCom(), nullptr);
  EXPECT_TRUE(spec.getLeadingSubCom()->exportParamObj()->isLeadingToken());
  // Lookup by name ignores case and returns repeated subcommands in input order, so [1] is the
  // second EMMEANS, whose TABLES holds b.
  EXPECT_EQ(spec.findSubComObjs("emmeans").size(), 2u);
  EXPECT_EQ(spec.findSubComObjs("EMMEANS")[1]->getParamObj("TABLES")->getVarName(), VexaVarName("b"));
  const SubComObj* crit = spec.findSubComObj("CRITERIA");
  ASSERT_NE(crit, nullptr);
  EXPECT_EQ(crit->getSubComExtName(), "CRITERIA");
  // Parameters are indexed from 0 in input order: SCALE is at 0 and PCONVERGE is at 1. Index 2 is
  // past the end and gives nullptr.
  EXPECT_EQ(crit->getParamObj(2), nullptr);
  const ParamObj* scale = crit->getParamObj("SCALE");
  ASSERT_NE(scale, nullptr);
  // MLE is one of the word values SCALE allows besides a number, so it is held as a string.
  EXPECT_TRUE(scale->isStringValueCase());
  EXPECT_EQ(scale->getStringOrLiteral(), "MLE");
  const ParamObj* pconv = crit->getParamObj(1);
  EXPECT_EQ(pconv->getParamName(), "PCONVERGE");
  // The number is converted for getNumberValue. getStringAndQual still returns the token text
  // "1E-8" as written, and the qualifier expanded from ABS to ABSOLUTE.
  EXPECT_DOUBLE_EQ(pconv->getNumberValue(), 1e-8);
  std::string value;
  std::string qual;
  EXPECT_TRUE(pconv->getStringAndQual(value, qual));
  EXPECT_EQ(value, "1E-8");
  EXPECT_EQ(qual, "ABSOLUTE");
  const auto [token, qualifier] = pconv->getTokenAndQual();
  ASSERT_NE(token, nullptr);
  EXPECT_EQ(token->getText(), "1E-8");
  // getTokenAndQual returns the same qualifier that getQualifier gives, together with the token
  // itself.
  EXPECT_EQ(qualifier, pconv->getQualifier());
  // Column 30 is the "C" of CRITERIA. The subcommand's location is its name, one column after the
  // '/' at 29.
  EXPECT_EQ(crit->Where().fColumn, 30);
}

TEST(Parser, ReReadsATokenListAgainstAnotherDescriptor) {
  // The way a procedure reads CRITERIA INITIAL kept as a token list a second time.
  CommandDescriptor grammar("CMD", "Cmd");
  SubComDescriptor crit("CRITERIA", SubComKind::KeywordValue);
  // A TokenList value keeps the raw tokens so that a procedure can read them again later.
  crit.addParamDesc(ParamDescriptor("INITIAL", ValueKind::TokenList));
  grammar.addSubComDesc(crit);
  CollectingMessageSink sink;
  ParserMessage messages(sink);
  UniversalParser parser(grammar, messages);
  CommandSpec spec;
  ASSERT_EQ(parser.getCommandSpecifications("CMD /CRITERIA INITIAL=1 2 3 NEGBIN(0.5)", spec), 0);
  const ParamObj* kept = spec.findSubComObj("CRITERIA")->getParamObj("INITIAL");
  ASSERT_TRUE(kept->isTokenList());
  // The seven tokens are 1, 2, 3, NEGBIN, "(", 0.5 and ")".
  EXPECT_EQ(kept->getTokenListSize(), 7);

  // An Initial value is a leading number list with an optional NEGBIN qualifier. The qualifier is
  // a number bounded below by 0 inclusive.
  ParamDescriptor initial("INITIAL", ValueKind::Initial);
  ParamDescriptor negbin("NEGBIN", ValueKind::Number);
  negbin.setLowerBoundary(0.0, BoundaryOption::Inclusive);
  initial.addQualifDesc(negbin);
  std::unique_ptr<ParamObj> reread;
  // parseParamTokens reads a token list against any descriptor. The subcommand name is only used
  // in messages. It returns 0 and fills reread on success.
  ASSERT_EQ(parser.parseParamTokens(initial, kept->getTokenList(), "CRITERIA", reread), 0);
  EXPECT_EQ(reread->getNumberList(), (std::vector<double>{1, 2, 3}));
  // getAlternative ignores case, like the other lookups by name.
  ASSERT_NE(reread->getAlternative("negbin"), nullptr);
  EXPECT_DOUBLE_EQ(reread->getAlternative("NEGBIN")->getNumberValue(), 0.5);
  SysFileSpec file;
  // A number-list value is not a file specification, so processSysFileSpec returns false.
  EXPECT_FALSE(reread->processSysFileSpec(file));

  // The same spec is filled again from a second command, and the lookup below sees only the new
  // INITIAL.
  ASSERT_EQ(parser.getCommandSpecifications("CMD /CRITERIA INITIAL='Init.csv'", spec), 0);
  const ParamObj* quoted = spec.findSubComObj("CRITERIA")->getParamObj("INITIAL");
  // A quoted value is a file specification; GetDocString gives the name without its quotes.
  EXPECT_TRUE(quoted->processSysFileSpec(file));
  EXPECT_EQ(file.GetDocString(), "Init.csv");
  // Read again as Initial, the quoted token becomes a file value instead of a number list.
  ASSERT_EQ(parser.parseParamTokens(initial, quoted->getTokenList(), "CRITERIA", reread), 0);
  EXPECT_TRUE(reread->isFile());
  EXPECT_EQ(reread->getFilePath(), "Init.csv");

  // An empty token list fails with kSyntaxError and sets reread to nullptr, replacing the file
  // value it held before. The "needs a value" error carries no location because there is no token
  // to point at.
  EXPECT_EQ(parser.parseParamTokens(initial, {}, "CRITERIA", reread), UniversalParser::kSyntaxError);
  EXPECT_EQ(reread, nullptr);
  EXPECT_EQ(sink.Entries().back().fText, "Keyword INITIAL in subcommand CRITERIA of command CMD needs a value.");
}

// OUTFILE values come in two kinds. An unquoted name becomes a data set specification, and quoted
// text becomes a file path.
TEST(Parser, FileSpecificationsOfEachKind) {
  CollectingMessageSink sink;
  ParserMessage messages(sink);
  const CommandDescriptor grammar = parser_test::MakeTestGrammar();
  UniversalParser parser(grammar, messages);
  CommandSpec spec;
  ASSERT_EQ(parser.getCommandSpecifications("TESTCMD y /OUTFILE COVB=est SPEC='a/b.csv' MODEL='m.xml'", spec), 0);
  const SubComObj* out = spec.findSubComObj("OUTFILE");
  SysFileSpec file;
  ASSERT_TRUE(out->getParamObj("COVB")->processSysFileSpec(file));
  // The same SysFileSpec is reused. fbIsDataSet goes from true here to false for SPEC, so each
  // call sets the flag itself.
  EXPECT_TRUE(file.fbIsDataSet);
  EXPECT_EQ(file.GetDocString(), "est");
  ASSERT_TRUE(out->getParamObj("SPEC")->processSysFileSpec(file));
  EXPECT_FALSE(file.fbIsDataSet);
  // A '/' inside quotes stays part of the path and is not taken as a subcommand separator.
  EXPECT_EQ(file.fPath, "a/b.csv");
  // getFilePath reads the path directly, without filling a SysFileSpec.
  EXPECT_EQ(out->getParamObj("MODEL")->getFilePath(), "m.xml");
}

} // namespace
