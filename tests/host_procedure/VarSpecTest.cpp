// Variable checks against the test dictionary: existence, ranges, numeric
// roles, duplicates, overlapping roles, the regression variable-list form
// with qualifiers, category values and names of new variables.
#include <gtest/gtest.h>

#include "ParserTestUtil.h"
#include "host/procedure/parser/CommandTokenizer.h"
#include "host/procedure/parser/UniversalParser.h"
#include "host/procedure/parser/VarSpecObj.h"

namespace {

// Each test gets its own collecting sink, a ParserMessage writing to it for command KORVEL, and a
// fresh copy of the test dictionary, so message counts start at zero.
class VarSpecTest : public ::testing::Test {
 protected:
  VarSpecTest() : fMessages(fSink) {
    fMessages.SetCommandName("KORVEL");
    parser_test::FillTestDictionary(fData);
  }

  // The tokens of `text` (which must tokenize).
  std::vector<TokenInfoObj> Tokens(std::string_view text) {
    // Tokenizer messages go to the same sink, so a text that fails to tokenize would also upset
    // the message counts the tests check.
    VEXA_TokenSequence seq;
    EXPECT_TRUE(CommandTokenizer::Tokenize(text, fMessages, seq));
    // The tokens are copied out because the sequence is local and ends with this call.
    return {seq.Tokens().begin(), seq.Tokens().end()};
  }
  std::string Names(const VarSpecObj& spec) {
    std::string out;
    // Names come back in list order, joined by single spaces and spelled as the dictionary stores
    // them, so "A" on input shows as "a".
    for (const VexaVarName& n : spec.GetValidVarList()) out += (out.empty() ? "" : " ") + n.str();
    return out;
  }
  std::string LastMessage() const { return fSink.Entries().empty() ? "" : fSink.Entries().back().fText; }

  // fSink is declared before fMessages, and members are built in declaration order, so the sink
  // exists before the constructor binds fMessages to it.
  CollectingMessageSink fSink;
  ParserMessage fMessages;
  VEXA_DataSource fData;
};

TEST_F(VarSpecTest, ListsRangesAndAll) {
  VarSpecObj factors(fData, fMessages, "a factor");
  ASSERT_TRUE(factors.ValidateVariables(Tokens("A, x1 TO x3 s")));
  EXPECT_EQ(Names(factors), "a x1 x2 x3 s");
  // The range x1 TO x3 expands to the consecutive columns 4, 5 and 6, and a comma between names is
  // accepted like a space.
  EXPECT_EQ(factors.GetValidVarInd(), (std::vector<int>{1, 4, 5, 6, 8}));
  EXPECT_EQ(factors.GetNValidVars(), 5);
  // GetVarIndex maps a position in the list to a column: position 1 is x1 at column 4, and
  // position 5 lies past the five names, so it gives -1.
  EXPECT_EQ(factors.GetVarIndex(1), 4);
  EXPECT_EQ(factors.GetVarIndex(5), -1);
  // Lookups ignore case ("X2"), and both a dictionary variable outside the list and an unknown
  // name give false.
  EXPECT_TRUE(factors.IsValidVariable(VexaVarName("X2")));
  EXPECT_FALSE(factors.IsValidVariable(VexaVarName("b")));
  EXPECT_FALSE(factors.IsValidVariable(VexaVarName("nosuch")));

  VarSpecObj all(fData, fMessages, "a variable");
  ASSERT_TRUE(all.ValidateVariables(Tokens("ALL")));
  // ALL takes every column of the data set.
  EXPECT_EQ(all.GetNValidVars(), fData.ColumnCount());
  EXPECT_TRUE(fSink.Entries().empty());
}

struct ListError {
  const char* fText;
  const char* fMessage;
};

class VarListRefused : public VarSpecTest, public ::testing::WithParamInterface<ListError> {};

TEST_P(VarListRefused, WithOneMessage) {
  // The fourth argument names the subcommand, which appears in the duplicate-name message.
  // SetNumericVars makes the string variable s unacceptable.
  VarSpecObj covariates(fData, fMessages, "a covariate", "MODEL");
  covariates.SetNumericVars(true);
  EXPECT_FALSE(covariates.ValidateVariables(Tokens(GetParam().fText)));
  ASSERT_EQ(fSink.Entries().size(), 1u);
  EXPECT_EQ(LastMessage(), GetParam().fMessage);
}

// Each message points at the offending token. A duplicate written in another case, a number, a
// literal or a string variable is reported at column 4. A backwards range is reported at its first
// name, and a range with no end at the TO token.
INSTANTIATE_TEST_SUITE_P(
    Lists, VarListRefused,
    ::testing::Values(
        ListError{"x1 nosuch", "nosuch is not a variable of the active data set (command KORVEL) (line 1, column 4)."},
        ListError{"x1 3", "A variable name is expected for a covariate, not 3 (command KORVEL) (line 1, column 4)."},
        ListError{"x1 'x2'",
                  "A variable name is expected for a covariate, not 'x2' (command KORVEL) (line 1, column 4)."},
        ListError{"x1 s", "Variable s must be numeric to be used as a covariate (command KORVEL) (line 1, column 4)."},
        ListError{"x1 X1",
                  "The variable name x1 is used more than once in subcommand MODEL of command KORVEL "
                  "(line 1, column 4)."},
        ListError{"x3 TO x1",
                  "Invalid variable range x3 TO x1: x1 comes before x3 in the active data set (command KORVEL) "
                  "(line 1, column 1)."},
        ListError{"x1 TO", "A variable name is expected for a covariate, not the end of the list (command KORVEL) "
                           "(line 1, column 4)."}));

// In the regression form the dependent list comes first, then BY and the factors, then WITH and
// the covariates, each list filling its own spec. Qualifiers in parentheses stay with the list
// they follow.
TEST_F(VarSpecTest, RegressionFormWithQualifiers) {
  VarSpecObj dep(fData, fMessages, "the dependent variable");
  VarSpecObj factors(fData, fMessages, "a factor");
  VarSpecObj covariates(fData, fMessages, "a covariate");
  dep.SetAllowQualifiers(true);
  factors.SetAllowQualifiers(true);
  ASSERT_TRUE(dep.ValidateRegrVarList(
      Tokens("y (ORDER=DESCENDING, REFERENCE='lo') BY a b (ORDER=DATA) WITH x1 x2"), factors, covariates))
      << LastMessage();
  EXPECT_EQ(Names(dep), "y");
  EXPECT_EQ(Names(factors), "a b");
  EXPECT_EQ(Names(covariates), "x1 x2");
  std::vector<VarSpecObj::QualValue> quals;
  // SplitQualValues turns the dependent's qualifier tokens into NAME = value pairs split at
  // commas. Each value stays a token, so the quoted 'lo' is still a literal.
  ASSERT_TRUE(dep.SplitQualValues(quals));
  ASSERT_EQ(quals.size(), 2u);
  EXPECT_EQ(quals[0].fName, "ORDER");
  EXPECT_EQ(quals[0].fValue.getUpperString(), "DESCENDING");
  EXPECT_EQ(quals[1].fName, "REFERENCE");
  EXPECT_TRUE(quals[1].fValue.IsLiteral());
  // The factors keep ORDER, = and DATA without the parentheses, hence 3 tokens; the covariates
  // gave no qualifiers.
  EXPECT_EQ(factors.GetQualTokenList().size(), 3u);
  EXPECT_TRUE(covariates.GetQualTokenList().empty());

  // Covariates only, and the events/trials tail.
  VarSpecObj dep2(fData, fMessages, "the dependent variable");
  VarSpecObj f2(fData, fMessages, "a factor");
  VarSpecObj c2(fData, fMessages, "a covariate");
  // With no BY, the factor list is left empty.
  ASSERT_TRUE(dep2.ValidateRegrVarList(Tokens("y WITH x1"), f2, c2));
  EXPECT_EQ(f2.GetNValidVars(), 0);
  VarSpecObj f3(fData, fMessages, "a factor");
  VarSpecObj c3(fData, fMessages, "a covariate");
  // ValidateFactAndCovar reads a list that starts at BY with no dependent, filling this spec and
  // c3.
  ASSERT_TRUE(f3.ValidateFactAndCovar(Tokens("BY a WITH x1"), c3));
  // True here because a and x1 share no variable.
  ASSERT_TRUE(f3.CheckFactAndCovar(c3));
  EXPECT_EQ(Names(f3) + "|" + Names(c3), "a|x1");
}

class RegrListRefused : public VarSpecTest, public ::testing::WithParamInterface<ListError> {};

TEST_P(RegrListRefused, WithOneMessage) {
  VarSpecObj dep(fData, fMessages, "the dependent variable");
  VarSpecObj factors(fData, fMessages, "a factor");
  VarSpecObj covariates(fData, fMessages, "a covariate");
  // Only the dependent allows qualifiers, so parentheses after a factor are refused.
  dep.SetAllowQualifiers(true);
  EXPECT_FALSE(dep.ValidateRegrVarList(Tokens(GetParam().fText), factors, covariates));
  ASSERT_EQ(fSink.Entries().size(), 1u);
  EXPECT_EQ(LastMessage(), GetParam().fMessage);
}

// A list that starts with BY lacks the dependent. BY after WITH, a second BY, or a name after the
// dependent's qualifiers each break the form. BY with nothing after it is reported at the BY
// token, column 3.
INSTANTIATE_TEST_SUITE_P(
    Forms, RegrListRefused,
    ::testing::Values(
        ListError{"BY a", "A variable name is expected for the dependent variable, not BY (command KORVEL) "
                          "(line 1, column 1)."},
        ListError{"y WITH x1 BY a",
                  "Unexpected BY in the variable specification of command KORVEL, which has the form: dependent BY "
                  "factors WITH covariates (line 1, column 11)."},
        ListError{"y BY a BY b",
                  "Unexpected BY in the variable specification of command KORVEL, which has the form: dependent BY "
                  "factors WITH covariates (line 1, column 8)."},
        ListError{"y BY", "A variable name is expected for a factor, not nothing (command KORVEL) (line 1, column 3)."},
        ListError{"y BY a (ORDER=DATA)",
                  "A variable name is expected for a factor, not ( (command KORVEL) (line 1, column 8)."},
        ListError{"y (ORDER=DATA) z",
                  "Unexpected z in the variable specification of command KORVEL, which has the form: dependent BY "
                  "factors WITH covariates (line 1, column 16)."}));

TEST_F(VarSpecTest, QualifierSyntaxErrors) {
  VarSpecObj dep(fData, fMessages, "the dependent variable");
  dep.SetAllowQualifiers(true);
  // ValidateVarsAndQuals takes the parenthesized tokens without checking their inner syntax. The
  // missing = shows only when SplitQualValues pairs them, at DESCENDING in column 10.
  ASSERT_TRUE(dep.ValidateVarsAndQuals(Tokens("y (ORDER DESCENDING)")));
  std::vector<VarSpecObj::QualValue> quals;
  EXPECT_FALSE(dep.SplitQualValues(quals));
  EXPECT_EQ(LastMessage(),
            "A variable-list qualifier must be written as NAME = value; unexpected DESCENDING (command KORVEL) "
            "(line 1, column 10).");
}

TEST_F(VarSpecTest, RolesMustNotOverlap) {
  VarSpecObj weight(fData, fMessages, "the WEIGHT variable");
  VarSpecObj factors(fData, fMessages, "a factor");
  VarSpecObj covariates(fData, fMessages, "a covariate");
  // ValidateVariable checks one name rather than a token list.
  ASSERT_TRUE(weight.ValidateVariable(VexaVarName("w")));
  ASSERT_TRUE(factors.ValidateVariables(Tokens("a w")));
  ASSERT_TRUE(covariates.ValidateVariables(Tokens("x1 a")));
  // w is in both specs, so the check fails, and the message gives the role text of each spec.
  EXPECT_FALSE(factors.CheckCommonVars(weight));
  EXPECT_EQ(LastMessage(),
            "Variable w cannot be used as a factor because it is already used as the WEIGHT variable (command "
            "KORVEL).");
  // a is both a factor and a covariate.
  EXPECT_FALSE(factors.CheckFactAndCovar(covariates));
  EXPECT_EQ(LastMessage(),
            "Variable a cannot be used as a factor because it is already used as a covariate (command KORVEL).");

  VarSpecObj model(fData, fMessages, "a model variable");
  // AddVariables merges without repeats: a w plus x1 a gives a w x1, with a kept once.
  model.AddVariables(factors);
  model.AddVariables(covariates);
  EXPECT_EQ(Names(model), "a w x1");
  VarSpecObj tables(fData, fMessages, "an EMMEANS factor");
  ASSERT_TRUE(tables.ValidateVariables(Tokens("a b")));
  // Every variable of tables must also be in factors. b is not, and the message names the keyword
  // and subcommand given.
  EXPECT_FALSE(tables.CheckVarListSubset(factors, "COMPARE", "EMMEANS"));
  EXPECT_EQ(LastMessage(),
            "Variable b cannot be used for keyword COMPARE in subcommand EMMEANS of command KORVEL.");
}

TEST_F(VarSpecTest, CategoryValues) {
  VarSpecObj dep(fData, fMessages, "the dependent variable");
  // value is an output argument, overwritten by each accepted token.
  OBS value;
  const auto tokens = Tokens("2.5 'North' Low 'toolongvalue'");
  // The same token gives a value typed by the target variable. 2.5 is numeric for y but the text
  // "2.5" for the string variable s, and both the literal and the bare word give strings for s.
  EXPECT_TRUE(dep.ValidateCatValue(tokens[0], fData.FindVarIndex("y"), value));
  EXPECT_EQ(value, OBS::Numeric(2.5));
  EXPECT_TRUE(dep.ValidateCatValue(tokens[1], fData.FindVarIndex("s"), value));
  EXPECT_EQ(value, OBS::String("North"));
  EXPECT_TRUE(dep.ValidateCatValue(tokens[2], fData.FindVarIndex("s"), value));
  EXPECT_EQ(value, OBS::String("Low"));
  EXPECT_TRUE(dep.ValidateCatValue(tokens[0], fData.FindVarIndex("s"), value)); // the text "2.5"
  EXPECT_EQ(value, OBS::String("2.5"));
  // A literal is refused for the numeric y, and the message carries the literal's position.
  EXPECT_FALSE(dep.ValidateCatValue(tokens[1], fData.FindVarIndex("y"), value));
  EXPECT_EQ(LastMessage(), "'North' is not a valid value of variable y (command KORVEL) (line 1, column 5).");
  EXPECT_FALSE(dep.ValidateCatValue(tokens[3], fData.FindVarIndex("s"), value)); // wider than 8 bytes
}

TEST_F(VarSpecTest, NewVariableNames) {
  VarSpecObj save(fData, fMessages, "a saved variable");
  // An accepted name is recorded, so later names are checked against it ignoring case. They are
  // also checked against existing variables (Y clashes with y) and against reserved words such as
  // with.
  EXPECT_TRUE(save.CheckNewVariable("XBPredicted", "XBPRED", "SAVE"));
  EXPECT_FALSE(save.CheckNewVariable("xbpredicted", "RESID", "SAVE"));
  EXPECT_EQ(LastMessage(), "The variable name xbpredicted is used more than once in subcommand SAVE of command KORVEL.");
  EXPECT_FALSE(save.CheckNewVariable("Y", "RESID", "SAVE"));
  EXPECT_EQ(LastMessage(),
            "A variable named Y already exists; keyword RESID in subcommand SAVE of command KORVEL needs a new "
            "variable name.");
  EXPECT_FALSE(save.CheckNewVariable("with", "RESID", "SAVE"));
  EXPECT_EQ(LastMessage(),
            "with is not a valid name for a new variable (keyword RESID in subcommand SAVE of command KORVEL).");

  std::vector<VexaVarName> names;
  // Names are built from the root, an underscore and 1 up to the count: Mean_1, Mean_2, Mean_3.
  ASSERT_TRUE(save.NewVarNamesByRoot("Mean", 3, names, "MEANPRED", "SAVE"));
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0].str(), "Mean_1");
  EXPECT_EQ(names[2].str(), "Mean_3");
  VexaVarName one;
  // mean_2 matches the recorded Mean_2 when case is ignored.
  EXPECT_FALSE(save.NewVarNameByRoot("mean", 2, one, "MEANPRED", "SAVE")); // already given out
  EXPECT_FALSE(save.NewVarNamesByRoot(std::string(62, 'r'), 10, names, "MEANPRED", "SAVE")); // r..r_10 too long
  // The count of 13 shows that the failing call still recorded the nine names ending _1 to _9,
  // each 64 bytes, before the one ending _10, at 65 bytes, was refused.
  EXPECT_EQ(save.GetNewVarNames().size(), 13u); // XBPredicted, Mean_1..3, r.._1..9
}

// A grammar parse feeds VarSpecObj directly, since ValidateVariables also accepts the parameter
// objects a parsed subcommand holds.
TEST_F(VarSpecTest, ValidatesParsedValues) {
  // The parser writes to its own sink, so fSink receives only validation messages.
  CollectingMessageSink sink;
  ParserMessage messages(sink);
  const CommandDescriptor grammar = parser_test::MakeTestGrammar();
  UniversalParser parser(grammar, messages);
  CommandSpec spec;
  // The call must return 0 for the text to count as parsed.
  ASSERT_EQ(parser.getCommandSpecifications("TESTCMD y /REPEATED SUBJECT=id WITHINSUBJECT=a TO c, y", spec), 0);
  const SubComObj* rep = spec.findSubComObj("REPEATED");
  VarSpecObj subject(fData, fMessages, "a SUBJECT variable", "REPEATED");
  VarSpecObj within(fData, fMessages, "a WITHINSUBJECT variable", "REPEATED");
  ASSERT_TRUE(subject.ValidateVariables(*rep->getParamObj("SUBJECT")));
  ASSERT_TRUE(within.ValidateVariables(*rep->getParamObj("WITHINSUBJECT")));
  // a TO c expands to a b c, and y follows after the comma.
  EXPECT_EQ(Names(within), "a b c y");
  // id, the SUBJECT variable, is not among a b c y, so no overlap is reported.
  EXPECT_TRUE(within.CheckCommonVars(subject));
}

} // namespace
