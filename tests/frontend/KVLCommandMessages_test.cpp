// Every message of the command's validation, raised by a command that breaks
// exactly that rule: the parse fails on an error and goes on after a
// warning, and the messages are exactly the expected ones, with their arguments.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "KVLParseFixture.h"

namespace kvltest {
namespace {

// One table row: the command text, whether the parse must succeed, and the full ordered list of
// messages it must raise. fHost is value-initialised when a row leaves it out, so only rows that
// need split variables, a weight or a host without PMML export pass a context.
struct MessageCase {
  // CaseName turns this into the gtest parameter name, so within one instantiated array it must be
  // unique and hold only letters, digits and underscores, or gtest rejects the suite.
  const char* fName;
  std::string fCommand;
  // In the rows written with Error and Warning, every row holding an Error expects false. Rows
  // holding only warnings, or no message at all, expect true, because a warning lets the parse go
  // on.
  bool fbOk;
  // Compared with == against the parsed list, so count and order both matter. A message raised
  // twice, as in the two empty-model covariance warnings, must be listed twice, and an empty
  // vector asserts that no message is raised at all.
  std::vector<Message> fvExpected;
  // Trailing member with a default initialiser, so rows may omit it in aggregate initialisation.
  KVLHostContext fHost{};
};

// Holds no state of its own; each test instance reads everything from its MessageCase parameter.
class CommandMessages : public ::testing::TestWithParam<MessageCase> {};

// Both checks are EXPECT rather than ASSERT, so a wrong success flag still lets the message
// comparison run and report its own difference.
TEST_P(CommandMessages, IssuesExactlyTheExpectedMessages) {
  const MessageCase& c = GetParam();
  // Parses the whole command against the row's host context; the result carries the success flag
  // and every message raised.
  const ParseResult r = Parse(c.fCommand, c.fHost);
  // Streams the command and the actual messages so a failing row can be read without rerunning it.
  EXPECT_EQ(r.fbOk, c.fbOk) << c.fCommand << "\n" << Describe(r.fvMessages);
  // On mismatch, prints the command, then the actual list, then the expected list, each through
  // Describe, so the two lists can be compared line by line.
  EXPECT_EQ(r.fvMessages, c.fvExpected) << c.fCommand << "\nactual:\n"
                                        << Describe(r.fvMessages) << "expected:\n"
                                        << Describe(c.fvExpected);
}

using PM = ParserMessage;

// Host whose split-variable list holds exactly the one named column. Rows use it so that a split
// variable named RowType_ clashes with the OUTFILE special variables, or so that ORDER=DATA is
// refused.
KVLHostContext SplitBy(const char* name) {
  KVLHostContext h;
  h.fvSplitVars = {Column(name)};
  return h;
}

// Host that cannot export PMML. OUTFILE MODEL is then only warned about and ignored; the parse
// still succeeds.
KVLHostContext NoPMML() {
  KVLHostContext h;
  h.fbCanExportPMML = false;
  return h;
}

// Messages written out as text with ^n placeholders. The text must match exactly, trailing dots
// included. Arguments are listed in ^-number order, not in the order the placeholders appear: in
// the events/trials row, ^2 comes before ^1 in the text, yet the list starts with BINOMIAL for ^1.
// DuplicateEffectWarnedOnce repeats a and b and gives b*a and a*b, yet expects a single warning.
const MessageCase kOwnMessages[] = {
    // Model effects.
    {"CovariateNested", "KORVEL y BY a WITH x /MODEL a(x)", false,
     {Error("Covariate ^1 nested in effect, subcommand ^2 ...", {"x", "MODEL"})}},
    {"RepeatedFactor", "KORVEL y BY a b /MODEL a*b*a", false,
     {Error("Repeated factor in effect ^1, subcommand ^2 ...", {"a*b*a", "MODEL"})}},
    {"RepeatedFactorNested", "KORVEL y BY a b /MODEL a(b*a)", false,
     {Error("Repeated factor in effect ^1, subcommand ^2 ...", {"a(b*a", "MODEL"})}},
    {"UnbalancedParentheses", "KORVEL y BY a b c /MODEL a(b c)", false,
     {Error("Unbalanced parentheses in effect, subcommand ^1 ...", {"MODEL"})}},
    {"SyntaxErrorInEffect", "KORVEL y BY a /MODEL a*w", false,
     {Error("Syntax error in effect ^1, subcommand ^2 ...", {"a*w", "MODEL"})}},
    {"SyntaxErrorBY", "KORVEL y BY a b /MODEL a BY", false,
     {Error("Syntax error in effect ^1, subcommand ^2 ...", {"a BY", "MODEL"})}},
    {"EffectOpeningWithNonModelVariable", "KORVEL y BY a /MODEL a w", false,
     {Error("Model effect is opening with ^1, subcommand ^2 ...", {"w", "MODEL"})}},
    {"EffectOpeningWithOperator", "KORVEL y BY a /MODEL *a", false,
     {Error("Model effect is opening with ^1, subcommand ^2 ...", {"*", "MODEL"})}},
    {"DuplicateEffectWarnedOnce", "KORVEL y BY a b /MODEL a b a b*a a*b", true,
     {Warning("Duplicate effect in ^1 ...", {"MODEL"})}},
    // Leading specification.
    {"EventsTrialsNotBinomial", "KORVEL ev OF nt BY a /MODEL a DISTRIBUTION=POISSON", false,
     {Error("Parameter ^2 should be ^1 when events and trials are used, subcommand ^3...",
            {"BINOMIAL", "DISTRIBUTION", "MODEL"})}},
    {"EventsNotNumeric", "KORVEL tstr OF nt /MODEL", false, {Error("Events variable must be numeric...")}},
    {"TrialsNotNumeric", "KORVEL ev OF tstr /MODEL", false, {Error("Trials variable must be numeric...")}},
    {"TrialsNotInteger", "KORVEL ev OF 2.5 /MODEL", false,
     {Error("^1 is not a valid trials specification, command ^2...", {"2.5", "KORVEL"})}},
    {"TrialsLiteral", "KORVEL ev OF 'ten' /MODEL", false,
     {Error("^1 is not a valid trials specification, command ^2...", {"'ten'", "KORVEL"})}},
    {"NoTrials", "KORVEL ev OF /MODEL", false,
     {Error("Need trials specifications after ^1, command ^2...", {"OF", "KORVEL"})}},
    // Distribution and link.
    {"InvalidCombination", "KORVEL y BY a /MODEL a DISTRIBUTION=POISSON LINK=LOGIT", false,
     {Error("Invalid combination of distribution and link ^1 ^2...", {"KORVEL", "MODEL"})}},
    {"CumulativeLinkWithNormal", "KORVEL y /MODEL LINK=CUMLOGIT", false,
     {Error("Invalid combination of distribution and link ^1 ^2...", {"KORVEL", "MODEL"})}},
    {"NegBinLinkWithKZero", "KORVEL count /MODEL DISTRIBUTION=NEGBIN(0) LINK=NEGBIN", false,
     {Error("Invalid combination of distribution and link ^1 ^2...", {"KORVEL", "MODEL"})}},
    {"NegBinLinkWithPoisson", "KORVEL count /MODEL DISTRIBUTION=POISSON LINK=NEGBIN", false,
     {Error("Invalid combination of distribution and link ^1 ^2...", {"KORVEL", "MODEL"})}},
    {"StringDependentPoisson", "KORVEL ystr BY a /MODEL a DISTRIBUTION=POISSON", false,
     {Error("Dependent variable must be numeric for distribution ^1...", {"Poisson"})}},
    {"StringDependentDefaultNormal", "KORVEL ystr BY a /MODEL a", false,
     {Error("Dependent variable must be numeric for distribution ^1...", {"normal"})}},
    // CRITERIA.
    {"ScaleMLEForPoisson", "KORVEL count /MODEL DISTRIBUTION=POISSON /CRITERIA SCALE=MLE", false,
     {Error("Invalid value ^1 for parameter ^2, current distribution, subcommand ^3...",
            {"MLE", "SCALE", "CRITERIA"})}},
    {"AllConvergenceZero", "KORVEL pos /MODEL DISTRIBUTION=GAMMA /CRITERIA PCONVERGE=0", false,
     {Error("Either ^2, ^3 or ^4 convergence should be non-zero, subcommand ^1...",
            {"CRITERIA", "HCONVERGE", "LCONVERGE", "PCONVERGE"})}},
    {"InitialFileInClosedForm", "KORVEL y BY a /MODEL a /CRITERIA INITIAL='start.csv'", true,
     {Warning("Keyword ^1 is ignored for NORMAL and IDENTITY, subcommand ^2...", {"INITIAL", "CRITERIA"})}},
    // REPEATED.
    {"FixedCorrelationMultinomial",
     "KORVEL y BY a /MODEL a DISTRIBUTION=MULTINOMIAL /REPEATED SUBJECT=id CORRTYPE=FIXED(0.5)", false,
     {Error("Invalid value ^1 for parameter ^2, multinomial distribution, subcommand ^3...",
            {"FIXED", "CORRTYPE", "REPEATED"})}},
    {"GEEConvergenceZero", "KORVEL y BY a /MODEL a /REPEATED SUBJECT=id PCONVERGE=0", false,
     {Error("Either ^2 or ^3 convergence should be non-zero, subcommand ^1...",
            {"REPEATED", "HCONVERGE", "PCONVERGE"})}},
    // EMMEANS for the multinomial.
    {"EmmeansMultinomial", "KORVEL y BY a /MODEL a DISTRIBUTION=MULTINOMIAL /EMMEANS TABLES=a /EMMEANS", true,
     {Warning("Ignore subcommand ^1 for distribution ^2...", {"EMMEANS", "multinomial"})}},
    // PRINT.
    {"CovarianceEmptyModel", "KORVEL y BY a /MODEL INTERCEPT=NO /PRINT CORB COVB", true,
     {Warning("Covariances or Correlations for Empty Model ..."),
      Warning("Covariances or Correlations for Empty Model ...")}},
    {"FitMultinomialGEE", "KORVEL y BY a /MODEL a DISTRIBUTION=MULTINOMIAL /REPEATED SUBJECT=id /PRINT FIT", true,
     {Warning("Ignore fit, multinomial GEE...")}},
    {"FitMultinomialGEEWithOthers",
     "KORVEL y BY a /MODEL a DISTRIBUTION=MULTINOMIAL /REPEATED SUBJECT=id /PRINT FIT SOLUTION", true, {}},
    {"GefEmptyModel", "KORVEL y BY a /MODEL INTERCEPT=NO /PRINT GEF", true, {Warning("GEF has zero df")}},
    {"EstimableFunctionEmptyMultinomial",
     "KORVEL y /MODEL DISTRIBUTION=MULTINOMIAL /CRITERIA ANALYSISTYPE=ALL /PRINT LMATRIX", true,
     {Warning("Type ^1 Estimable Function is empty, no model effects ...", {"I"}),
      Warning("Type ^1 Estimable Function is empty, no model effects ...", {"III"})}},
    {"GeneralEstimableFunctionEmpty", "KORVEL y BY a /MODEL INTERCEPT=NO /PRINT LMATRIX", true,
     {Warning("Type ^1 General Estimable Function is empty ...", {"III"})}},
    {"GeneralEstimableFunctionTypeI", "KORVEL y /MODEL INTERCEPT=NO /CRITERIA ANALYSISTYPE=1 /PRINT LMATRIX", true,
     {Warning("Type ^1 General Estimable Function is empty ...", {"I"})}},
    // SAVE and OUTFILE.
    {"SaveRootForNonMultinomial", "KORVEL y BY a /MODEL a /SAVE XBPRED(root:3)", false,
     {Error("Parameter ^1 should use variable for non-multinomial, subcommand ^2...", {"XBPRED", "SAVE"})}},
    {"SplitVariableRowType", "KORVEL y BY a /MODEL a /OUTFILE COVB='cov.csv'", false,
     {Error("Special variable ^1 or ^2 conflicts with split variable ...", {"RowType_", "VarName_"})},
     SplitBy("RowType_")},
    {"ModelFileRefusedByHost", "KORVEL y BY a /MODEL a /OUTFILE MODEL='m.xml'", true,
     {Warning("Parameter ^1 is ignored when ensembele is on, subcommand ^2...", {"MODEL", "OUTFILE"})}, NoPMML()},
};

// Expected messages built by calling the named ParserMessage method inside Canned, so each row
// depends on that method's wording rather than on a literal here. Arguments follow each method's
// parameter order, for example InvalidParamValue takes parameter, subcommand, then value. PRINT
// NONE alone warns that no table is requested, but with an EMMEANS table it raises nothing.
// FileClashIgnoresCase reports the first spelling, Start.csv, although the second was written in
// capitals.
const MessageCase kHostMessages[] = {
    {"NoSubcommand", "KORVEL y BY a WITH x", false, {Canned([](PM& m) { m.NoSubCom(); })}},
    {"AnalysisTypeTwo", "KORVEL y BY a /CRITERIA ANALYSISTYPE=2", false,
     {Canned([](PM& m) { m.InvalidParamValue("ANALYSISTYPE", "CRITERIA", "2"); })}},
    {"CorrTypeAR2", "KORVEL y BY a /REPEATED SUBJECT=id CORRTYPE=AR(2)", false,
     {Canned([](PM& m) { m.InvalidParamValue("CORRTYPE AR", "REPEATED", "2"); })}},
    {"OffsetLiteral", "KORVEL y BY a /MODEL a OFFSET='abc'", false,
     {Canned([](PM& m) { m.WrongValueType("OFFSET", "MODEL", "'abc'", "a variable name or a number"); })}},
    {"InitialNotAList", "KORVEL pos /MODEL DISTRIBUTION=GAMMA /CRITERIA INITIAL=(1)", false,
     {Canned([](PM& m) {
       // The token reported is "(", the first token where a number list or a quoted file name was
       // expected, not the whole "(1)".
       m.WrongValueType("INITIAL", "CRITERIA", "(", "a number list or a quoted file name");
     })}},
    {"LagrangePoisson", "KORVEL count /MODEL DISTRIBUTION=POISSON /PRINT LAGRANGE", true,
     {Canned([](PM& m) { m.IgnoredParam("LAGRANGE", "PRINT"); })}},
    {"LagrangeGammaMLE", "KORVEL pos /MODEL DISTRIBUTION=GAMMA /PRINT LAGRANGE", true,
     {Canned([](PM& m) { m.IgnoredParam("LAGRANGE", "PRINT"); })}},
    {"PredictedValuePoisson", "KORVEL count /MODEL DISTRIBUTION=POISSON /SAVE PREDVAL", true,
     {Canned([](PM& m) { m.IgnoredParam("PREDVAL", "SAVE"); })}},
    {"PredictedValueEventsTrials", "KORVEL ev OF nt /MODEL /SAVE PREDVAL", true,
     {Canned([](PM& m) { m.IgnoredParam("PREDVAL", "SAVE"); })}},
    {"ResidualMultinomial", "KORVEL y /MODEL DISTRIBUTION=MULTINOMIAL /SAVE RESID", true,
     {Canned([](PM& m) { m.IgnoredParam("RESID", "SAVE"); })}},
    {"CookWithRepeated", "KORVEL y BY a /MODEL a /REPEATED SUBJECT=id /SAVE COOK", true,
     {Canned([](PM& m) { m.IgnoredParamOtherSubcom("COOK", "SAVE", "REPEATED"); })}},
    {"WithinSubjectUnsorted", "KORVEL y BY a /REPEATED SUBJECT=id SORT=NO WITHINSUBJECT=time", true,
     {Canned([](PM& m) { m.IgnoredParamOtherParamValue("WITHINSUBJECT", "SORT", "NO", "REPEATED"); })}},
    {"PrintNoneWithOthers", "KORVEL y BY a /MODEL a /PRINT NONE CPS", false,
     {Canned([](PM& m) { m.ParamExclAnyOther("NONE", "PRINT"); })}},
    {"PrintNoneAlone", "KORVEL y BY a /MODEL a /PRINT NONE", true, {Canned([](PM& m) { m.NoTableRequested(); })}},
    {"PrintNoneWithEmmeans", "KORVEL y BY a /MODEL a /EMMEANS TABLES=a /PRINT NONE", true, {}},
    {"OutfileCovbAndCorb", "KORVEL y BY a /MODEL a /OUTFILE COVB='a.csv' CORB='b.csv'", false,
     {Canned([](PM& m) { m.ParamExclusive("COVB", "CORB", "OUTFILE"); })}},
    {"OutfileModelAndParameter", "KORVEL y BY a /MODEL a /OUTFILE MODEL='a.xml' PARAMETER='b.xml'", false,
     {Canned([](PM& m) { m.ParamExclusive("MODEL", "PARAMETER", "OUTFILE"); })}},
    {"FileClashIgnoresCase", "KORVEL pos /MODEL DISTRIBUTION=GAMMA /CRITERIA INITIAL='Start.csv' "
                             "/OUTFILE COVB='START.CSV'", false,
     {Canned([](PM& m) { m.FileTwoSubCom("CRITERIA INITIAL", "OUTFILE COVB", "Start.csv"); })}},
    {"FileClashModelAndCorb", "KORVEL y BY a /MODEL a /OUTFILE CORB='out.xml' MODEL='OUT.xml'", false,
     {Canned([](PM& m) { m.FileTwoSubCom("OUTFILE CORB", "OUTFILE MODEL", "out.xml"); })}},
    {"UpdateCorrAboveLimit", "KORVEL y BY a /MODEL a /REPEATED SUBJECT=id UPDATECORR=200", false,
     {Canned([](PM& m) { m.ParamLessOtherParam("MAXITERATIONS", "UPDATECORR", "REPEATED"); })}},
    {"CompareWithoutTables", "KORVEL y BY a /MODEL a /EMMEANS COMPARE=a", false,
     {Canned([](PM& m) { m.ParamNeedParamInSubCom("COMPARE", "TABLES", "EMMEANS"); })}},
    {"ContrastWithoutCompare", "KORVEL y BY a /MODEL a /EMMEANS TABLES=a CONTRAST=HELMERT", false,
     {Canned([](PM& m) { m.ParamNeedParamInSubCom("CONTRAST", "COMPARE", "EMMEANS"); })}},
    {"PolynomialMetricNotNumbers", "KORVEL y BY a /MODEL a /EMMEANS TABLES=a COMPARE=a CONTRAST=POLYNOMIAL(1 two 3)",
     false, {Canned([](PM& m) { m.ParamNeedNumberList("CONTRAST POLYNOMIAL", "EMMEANS", "two"); })}},
    {"PolynomialMetricRepeated", "KORVEL y BY a /MODEL a /EMMEANS TABLES=a COMPARE=a CONTRAST=POLYNOMIAL(1, 2, 2)",
     false, {Canned([](PM& m) { m.ParamValueRepeat("CONTRAST POLYNOMIAL", "EMMEANS", "2"); })}},
    {"SimpleWithTwoCompared", "KORVEL y BY a b /MODEL a b /EMMEANS TABLES=a b COMPARE=a b CONTRAST=SIMPLE(1)",
     false,
     {Canned([](PM& m) {
       // COMPARE names two factors here, a and b, so the single SIMPLE value is refused; with one
       // compared factor the same SIMPLE(1) form is accepted.
       m.WrongValueType("CONTRAST SIMPLE", "EMMEANS", "1", "one value of the compared factor");
     })}},
    {"SimpleValueTooLong", "KORVEL y BY s /MODEL s /EMMEANS TABLES=s COMPARE=s CONTRAST=SIMPLE('north')", false,
     {Canned([](PM& m) {
       // The offending value is reported as written, quotes included.
       m.WrongValueType("CONTRAST SIMPLE", "EMMEANS", "'north'", "one value of the compared factor");
     })}},
    {"SimpleWordForNumericFactor", "KORVEL y BY a /MODEL a /EMMEANS TABLES=a COMPARE=a CONTRAST=SIMPLE(low)", false,
     {Canned([](PM& m) {
       // A bare word given for the numeric factor a is reported unquoted.
       m.WrongValueType("CONTRAST SIMPLE", "EMMEANS", "low", "one value of the compared factor");
     })}},
    {"TablesNotAFactor", "KORVEL y BY a WITH x /MODEL a x /EMMEANS TABLES=x", false,
     {Canned([](PM& m) { m.InvalidParamVarName("x", "TABLES", "EMMEANS"); })}},
    {"CompareNotInTables", "KORVEL y BY a b /MODEL a b /EMMEANS TABLES=a COMPARE=b", false,
     {Canned([](PM& m) { m.InvalidParamVarName("b", "COMPARE", "EMMEANS"); })}},
    {"ControlNotACovariate", "KORVEL y BY a WITH x /MODEL a x /EMMEANS TABLES=a CONTROL=a(1)", false,
     {Canned([](PM& m) { m.InvalidParamVarName("a", "CONTROL", "EMMEANS"); })}},
    {"TrialsZero", "KORVEL ev OF 0 /MODEL", false,
     {Canned([](PM& m) { m.ParamValueBreakBdry("OF", "", "0", 0.0, BoundaryOption::Exclusive, true); })}},
    {"UnknownDependent", "KORVEL nosuch BY a /MODEL a", false, {Canned([](PM& m) { m.InvalidVarName("nosuch"); })}},
    {"SaveNameTwice", "KORVEL y BY a /MODEL a /SAVE XBPRED(p1) MEANPRED(p1)", false,
     {Canned([](PM& m) { m.VariableTwoVarList("p1", "SAVE"); })}},
    {"SaveNameExists", "KORVEL y BY a /MODEL a /SAVE MEANPRED(y)", false,
     {Canned([](PM& m) { m.VariableExists("y", "MEANPRED", "SAVE"); })}},
    {"SaveDefaultNameExists", "KORVEL y BY a /MODEL a /SAVE XBPRED", false,
     {Canned([](PM& m) { m.VariableExists("XBPredicted", "XBPRED", "SAVE"); })}},
    {"SaveGroupSizeNotInteger", "KORVEL y /MODEL DISTRIBUTION=MULTINOMIAL /SAVE MEANPRED(cp:2.5)", false,
     {Canned([](PM& m) { m.ParamNeedInteger("MEANPRED", "SAVE", "2.5"); })}},
    {"SaveGroupSizeZero", "KORVEL y /MODEL DISTRIBUTION=MULTINOMIAL /SAVE MEANPRED(cp:0)", false,
     {Canned([](PM& m) {
       // A group size of 0 after the colon fails the same exclusive bound at 0.0 as TrialsZero,
       // here with MEANPRED and SAVE named. A size of 2.5 is caught earlier as a non-integer.
       m.ParamValueBreakBdry("MEANPRED", "SAVE", "0", 0.0, BoundaryOption::Exclusive, true);
     })}},
    {"DependentOrderUnknown", "KORVEL y (ORDER=UP) BY a /MODEL a", false,
     {Canned([](PM& m) { m.VariableBadQualOption("y", "ORDER", "UP"); })}},
    {"FactorOrderUnknown", "KORVEL y BY a (ORDER=UP) /MODEL a", false,
     {Canned([](PM& m) { m.VarListBadQualOption("ORDER", "UP"); })}},
    {"DependentOrderDataWithSplits", "KORVEL y (ORDER=DATA) BY a /MODEL a", false,
     {Canned([](PM& m) { m.VarListBadQualOptionSplits("ORDER", "DATA"); })}, SplitBy("region")},
    {"FactorOrderDataWithSplits", "KORVEL y BY a (ORDER=DATA) /MODEL a", false,
     {Canned([](PM& m) { m.VarListBadQualOptionSplits("ORDER", "DATA"); })}, SplitBy("region")},
};

// Host whose WEIGHT variable is the named column. The role rows use w so it collides with the
// factor, dependent and events roles, each time named second as the WEIGHT variable.
KVLHostContext WeightedBy(const char* name) {
  KVLHostContext h;
  h.fWeightVar = Column(name);
  return h;
}

// Every variable plays one role.
const MessageCase kRoleMessages[] = {
    {"MissingDependent", "KORVEL /MODEL", false,
     {Canned([](PM& m) { m.VarListNameExpected("/MODEL", "the dependent variable", {}); })}},
    {"TwoDependents", "KORVEL y count BY a /MODEL a", false, {Canned([](PM& m) { m.RegrListSyntax("count", {}); })}},
    {"StringCovariate", "KORVEL y WITH s /MODEL s", false,
     {Canned([](PM& m) { m.VariableNotNumeric("s", "a covariate"); })}},
    {"WeightAsFactor", "KORVEL y BY w /MODEL w", false,
     {Canned([](PM& m) { m.VariableRoleConflict("w", "a factor", "the WEIGHT variable"); })}, WeightedBy("w")},
    {"WeightAsDependent", "KORVEL w BY a /MODEL a", false,
     {Canned([](PM& m) { m.VariableRoleConflict("w", "the dependent variable", "the WEIGHT variable"); })},
     WeightedBy("w")},
    {"WeightAsEvents", "KORVEL w OF nt /MODEL", false,
     {Canned([](PM& m) { m.VariableRoleConflict("w", "the events variable", "the WEIGHT variable"); })},
     WeightedBy("w")},
    {"DependentAsFactor", "KORVEL y BY y /MODEL y", false,
     {Canned([](PM& m) { m.VariableRoleConflict("y", "a factor", "the dependent variable"); })}},
    {"FactorAndCovariate", "KORVEL y BY a WITH a /MODEL a", false,
     {Canned([](PM& m) { m.VariableRoleConflict("a", "a factor", "a covariate"); })}},
    {"OffsetIsFactor", "KORVEL y BY a /MODEL a OFFSET=a", false,
     {Canned([](PM& m) { m.VariableRoleConflict("a", "the OFFSET variable", "a factor"); })}},
    {"ScaleWeightIsOffset", "KORVEL y BY a /MODEL a OFFSET=off SCALEWEIGHT=off", false,
     {Canned([](PM& m) { m.VariableRoleConflict("off", "the SCALEWEIGHT variable", "the OFFSET variable"); })}},
    {"SubjectIsDependent", "KORVEL y BY a /MODEL a /REPEATED SUBJECT=y", false,
     {Canned([](PM& m) { m.VariableRoleConflict("y", "a SUBJECT variable", "the dependent variable"); })}},
    {"WithinSubjectIsSubject", "KORVEL y BY a /MODEL a /REPEATED SUBJECT=id WITHINSUBJECT=id", false,
     {Canned([](PM& m) { m.VariableRoleConflict("id", "a WITHINSUBJECT variable", "a SUBJECT variable"); })}},
    {"RepeatedWithoutSubject", "KORVEL y BY a /MODEL a /REPEATED SORT=NO", false,
     {Canned([](PM& m) { m.ParamNeedParamInSubCom("REPEATED", "SUBJECT", "REPEATED"); })}},
};

// Supplies the test-name suffix from fName, so failures are reported by row name instead of by
// index.
std::string CaseName(const ::testing::TestParamInfo<MessageCase>& info) { return info.param.fName; }

// Same test body, three tables. Each prefix becomes part of the full test name, so a row name may
// recur in another table without clashing.
INSTANTIATE_TEST_SUITE_P(OwnMessages, CommandMessages, ::testing::ValuesIn(kOwnMessages), CaseName);
INSTANTIATE_TEST_SUITE_P(HostMessages, CommandMessages, ::testing::ValuesIn(kHostMessages), CaseName);
INSTANTIATE_TEST_SUITE_P(RoleMessages, CommandMessages, ::testing::ValuesIn(kRoleMessages), CaseName);

} // namespace
} // namespace kvltest
