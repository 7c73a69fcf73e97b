// The whole KORVEL grammar declared with the descriptors, as the procedure's
// front end declares it, and commands of every subcommand parsed and walked
// the way the front end reads them: the leading variable specification split
// into roles, the effect list read by operator codes, re-read INITIAL values,
// root names with group sizes, file specifications.
#include <gtest/gtest.h>

#include <initializer_list>

#include "host/procedure/parser/CommandTokenizer.h"
#include "host/procedure/parser/ParserStrings.h"
#include "host/procedure/parser/UniversalParser.h"
#include "host/procedure/parser/VarSpecObj.h"

namespace {

// Builds a keyword whose value must be one of the given words, such as INTERCEPT=YES or NO.
ParamDescriptor Words(const char* name, std::initializer_list<const char*> words) {
  ParamDescriptor p(name, ValueKind::Word);
  for (const char* w : words) p.addStringValue(w);
  return p;
}

// Builds a keyword with a lower bound: Inclusive admits the bound and Exclusive does not, so
// MAXSTEPHALVING with an exclusive 0 refuses 0. Callers add an upper bound afterwards where one is
// needed.
ParamDescriptor Bounded(const char* name, ValueKind kind, double lower, BoundaryOption option) {
  ParamDescriptor p(name, kind);
  p.setLowerBoundary(lower, option);
  return p;
}

ParamDescriptor Convergence(const char* name) {
  // A convergence criterion is a non-negative number with an optional ABSOLUTE or RELATIVE
  // qualifier: LCONVERGE=1E-4(RELATIVE) carries one, while HCONVERGE=0 has none and its qualifier
  // reads back as nullptr.
  ParamDescriptor p(name, ValueKind::Qualified);
  p.setMainDesc(Bounded("", ValueKind::Number, 0.0, BoundaryOption::Inclusive));
  p.setQualifDesc(Words("", {"ABSOLUTE", "RELATIVE"}));
  return p;
}

// Takes the descriptor by value and returns the changed copy, so it can wrap a freshly built
// descriptor inline. Parenthesized needs the value in parentheses, as in TWEEDIE(1.5);
// OptionalParenthesized also lets the keyword stand alone, as COOK does in SAVE.
ParamDescriptor InParentheses(ParamDescriptor p, BlockOption option) {
  p.setBlockOption(option);
  return p;
}

// Declares every KORVEL subcommand: an unnamed leading one for the variable specification, several
// keyword=value subcommands, and PRINT and SAVE as lists of keywords. Abbreviations are resolved
// against these names, so keywords that share a prefix make a short form such as MAX ambiguous.
CommandDescriptor MakeKorvelGrammar() {
  CommandDescriptor cmd("KORVEL", "Generalized Linear Models");
  SubComDescriptor lead("", SubComKind::Leading);
  // The leading specification is exported as a raw token list; VarSpecObj later splits it into the
  // dependent, factor and covariate roles.
  lead.setExportParamDesc(ParamDescriptor("", ValueKind::TokenList));
  cmd.addSubComDesc(lead);

  SubComDescriptor model("MODEL", SubComKind::KeywordValue);
  // The effect list is exported as tokens too; the keyword parameters stay out of it, so
  // ReadEffects sees only the seven effects.
  model.setExportParamDesc(ParamDescriptor("", ValueKind::TokenList));
  model.addParamDesc(Words("INTERCEPT", {"YES", "NO"}));
  model.addParamDesc(ParamDescriptor("OFFSET", ValueKind::TokenList));
  model.addParamDesc(ParamDescriptor("SCALEWEIGHT", ValueKind::VarList));
  // DISTRIBUTION takes a plain word or one of two qualified forms: NEGBIN with a non-negative
  // number or MLE, in optional parentheses, and TWEEDIE with a power strictly between 1 and 2,
  // which must be parenthesized.
  ParamDescriptor dist("DISTRIBUTION", ValueKind::Alternatives);
  for (const char* w : {"BINOMIAL", "GAMMA", "IGAUSS", "NORMAL", "POISSON", "MULTINOMIAL"}) dist.addStringValue(w);
  ParamDescriptor negbin = Bounded("NEGBIN", ValueKind::Number, 0.0, BoundaryOption::Inclusive);
  negbin.addStringValue("MLE");
  dist.addQualifDesc(InParentheses(negbin, BlockOption::OptionalParenthesized));
  ParamDescriptor tweedie = Bounded("TWEEDIE", ValueKind::Number, 1.0, BoundaryOption::Exclusive);
  tweedie.setUpperBoundary(2.0, BoundaryOption::Exclusive);
  dist.addQualifDesc(InParentheses(tweedie, BlockOption::Parenthesized));
  model.addParamDesc(dist);
  ParamDescriptor link("LINK", ValueKind::Alternatives);
  for (const char* w : {"CLOGLOG", "IDENTITY", "LOG", "LOGC", "LOGIT", "NEGBIN", "NLOGLOG", "PROBIT", "CUMCAUCHIT",
                        "CUMCLOGLOG", "CUMLOGIT", "CUMNLOGLOG", "CUMPROBIT"}) {
    link.addStringValue(w);
  }
  // ODDSPOWER and POWER carry numbers with no bounds, so POWER(-0.5) is accepted.
  link.addQualifDesc(ParamDescriptor("ODDSPOWER", ValueKind::Number));
  link.addQualifDesc(ParamDescriptor("POWER", ValueKind::Number));
  model.addParamDesc(link);
  cmd.addSubComDesc(model);

  SubComDescriptor crit("CRITERIA", SubComKind::KeywordValue);
  // ANALYSISTYPE combines an integer or ALL with a WALD or LR qualifier, so ANALYSISTYPE=ALL(LR)
  // reads back as ALL and LR.
  ParamDescriptor atype("ANALYSISTYPE", ValueKind::Qualified);
  ParamDescriptor amain("", ValueKind::Integer);
  amain.addStringValue("ALL");
  atype.setMainDesc(amain);
  atype.setQualifDesc(Words("", {"WALD", "LR"}));
  crit.addParamDesc(atype);
  crit.addParamDesc(Bounded("CHECKSEP", ValueKind::Integer, 0.0, BoundaryOption::Inclusive));
  ParamDescriptor cilevel = Bounded("CILEVEL", ValueKind::Number, 0.0, BoundaryOption::Inclusive);
  // CILEVEL must lie in [0, 100).
  cilevel.setUpperBoundary(100.0, BoundaryOption::Exclusive);
  crit.addParamDesc(cilevel);
  ParamDescriptor citype("CITYPE", ValueKind::Alternatives);
  citype.addStringValue("WALD");
  citype.addQualifDesc(InParentheses(Bounded("PROFILE", ValueKind::Number, 0.0, BoundaryOption::Inclusive),
                                     BlockOption::OptionalParenthesized));
  crit.addParamDesc(citype);
  crit.addParamDesc(Words("COVB", {"MODEL", "ROBUST"}));
  crit.addParamDesc(Convergence("HCONVERGE"));
  // INITIAL is declared as a bare token list here and is re-read with its own descriptor once the
  // command is parsed.
  crit.addParamDesc(ParamDescriptor("INITIAL", ValueKind::TokenList));
  crit.addParamDesc(Convergence("LCONVERGE"));
  crit.addParamDesc(Words("LIKELIHOOD", {"FULL", "KERNEL"}));
  crit.addParamDesc(Bounded("MAXITERATIONS", ValueKind::Integer, 0.0, BoundaryOption::Inclusive));
  // MAXITERATIONS admits 0 but MAXSTEPHALVING does not; their shared prefix makes MAX ambiguous,
  // while MAXIT still resolves.
  crit.addParamDesc(Bounded("MAXSTEPHALVING", ValueKind::Integer, 0.0, BoundaryOption::Exclusive));
  ParamDescriptor method("METHOD", ValueKind::Alternatives);
  method.addStringValue("NEWTON");
  method.addQualifDesc(InParentheses(Bounded("FISHER", ValueKind::Integer, 0.0, BoundaryOption::Exclusive),
                                     BlockOption::OptionalParenthesized));
  crit.addParamDesc(method);
  crit.addParamDesc(Convergence("PCONVERGE"));
  ParamDescriptor scale = Bounded("SCALE", ValueKind::Number, 0.0, BoundaryOption::Exclusive);
  for (const char* w : {"MLE", "DEVIANCE", "PEARSON"}) scale.addStringValue(w);
  crit.addParamDesc(scale);
  crit.addParamDesc(Bounded("SINGULAR", ValueKind::Number, 0.0, BoundaryOption::Exclusive));
  cmd.addSubComDesc(crit);

  SubComDescriptor rep("REPEATED", SubComKind::KeywordValue);
  rep.addParamDesc(ParamDescriptor("SUBJECT", ValueKind::VarList));
  rep.addParamDesc(ParamDescriptor("WITHINSUBJECT", ValueKind::VarList));
  rep.addParamDesc(Words("SORT", {"YES", "NO"}));
  ParamDescriptor corr("CORRTYPE", ValueKind::Alternatives);
  for (const char* w : {"INDEPENDENT", "EXCHANGEABLE", "UNSTRUCTURED"}) corr.addStringValue(w);
  corr.addQualifDesc(InParentheses(ParamDescriptor("AR", ValueKind::Integer), BlockOption::Parenthesized));
  ParamDescriptor fixed = Bounded("FIXED", ValueKind::NumberList, 0.0, BoundaryOption::Inclusive);
  // Each FIXED correlation must lie in [0, 1], so 1.2 in the list is refused.
  fixed.setUpperBoundary(1.0, BoundaryOption::Inclusive);
  corr.addQualifDesc(InParentheses(fixed, BlockOption::Parenthesized));
  corr.addQualifDesc(InParentheses(Bounded("MDEPENDENT", ValueKind::Integer, 0.0, BoundaryOption::Exclusive),
                                   BlockOption::Parenthesized));
  rep.addParamDesc(corr);
  rep.addParamDesc(Words("ADJUSTCORR", {"YES", "NO"}));
  rep.addParamDesc(Words("COVB", {"MODEL", "ROBUST"}));
  rep.addParamDesc(Bounded("HCONVERGE", ValueKind::Number, 0.0, BoundaryOption::Inclusive));
  rep.addParamDesc(Bounded("MAXITERATIONS", ValueKind::Integer, 0.0, BoundaryOption::Inclusive));
  rep.addParamDesc(Convergence("PCONVERGE"));
  rep.addParamDesc(Bounded("UPDATECORR", ValueKind::Integer, 0.0, BoundaryOption::Inclusive));
  cmd.addSubComDesc(rep);

  SubComDescriptor emm("EMMEANS", SubComKind::KeywordValue);
  // EMMEANS may appear with no keywords and more than once, so one command can hold several of
  // them.
  emm.allowSubComEmpty();
  emm.allowSubComRepeat();
  emm.addParamDesc(ParamDescriptor("TABLES", ValueKind::VarList));
  ParamDescriptor control("CONTROL", ValueKind::VarList);
  ParamDescriptor controlValue("", ValueKind::Number);
  controlValue.addStringValue("MEAN");
  control.setQualifDesc(controlValue);
  // CONTROL must carry a qualifier, which is either a number or MEAN.
  control.setQualifOption(QualifOption::Required);
  emm.addParamDesc(control);
  emm.addParamDesc(Words("SCALE", {"ORIGINAL", "TRANSFORMED"}));
  emm.addParamDesc(ParamDescriptor("COMPARE", ValueKind::VarList));
  ParamDescriptor contrast("CONTRAST", ValueKind::Alternatives);
  for (const char* w : {"PAIRWISE", "DEVIATION", "DIFFERENCE", "HELMERT", "REPEATED"}) contrast.addStringValue(w);
  // POLYNOMIAL and SIMPLE keep their parenthesized contents as tokens, so SIMPLE(2) reads back as
  // the integer token 2.
  contrast.addQualifDesc(InParentheses(ParamDescriptor("POLYNOMIAL", ValueKind::TokenList),
                                       BlockOption::OptionalParenthesized));
  contrast.addQualifDesc(InParentheses(ParamDescriptor("SIMPLE", ValueKind::TokenList),
                                       BlockOption::OptionalParenthesized));
  emm.addParamDesc(contrast);
  emm.addParamDesc(Words("PADJUST", {"LSD", "BONFERRONI", "SEQBONFERRONI", "SIDAK", "SEQSIDAK"}));
  cmd.addSubComDesc(emm);

  SubComDescriptor missing("MISSING", SubComKind::KeywordValue);
  missing.addParamDesc(Words("CLASSMISSING", {"EXCLUDE", "INCLUDE"}));
  cmd.addSubComDesc(missing);

  SubComDescriptor print("PRINT", SubComKind::KeywordList);
  for (const char* k : {"CORB", "COVB", "CPS", "DESCRIPTIVES", "FIT", "GEF", "LAGRANGE", "LMATRIX", "MODELINFO",
                        "SUMMARY", "WORKINGCORR", "NONE"}) {
    print.addParamDesc(ParamDescriptor(k, ValueKind::Flag));
  }
  // HISTORY takes an optional positive integer and SOLUTION an optional EXPONENTIATED.
  print.addParamDesc(InParentheses(Bounded("HISTORY", ValueKind::Integer, 0.0, BoundaryOption::Exclusive),
                                   BlockOption::OptionalParenthesized));
  print.addParamDesc(InParentheses(Words("SOLUTION", {"EXPONENTIATED"}), BlockOption::OptionalParenthesized));
  cmd.addSubComDesc(print);

  SubComDescriptor save("SAVE", SubComKind::KeywordList);
  for (const char* k : {"XBPRED", "XBSTDERROR", "MEANPRED", "CIMEANPREDL", "CIMEANPREDU", "PREDVAL", "LEVERAGE",
                        "RESID", "PEARSONRESID", "DEVIANCERESID", "STDPEARSONRESID", "STDDEVIANCERESID",
                        "LIKELIHOODRESID", "COOK"}) {
    // Each SAVE keyword may carry a new variable name root, optionally followed by a group size as
    // in MEANPRED(mp:5); CIMEANPREDL and CIMEANPREDU share the prefix CIMEANPRED, which is
    // therefore ambiguous.
    save.addParamDesc(InParentheses(Bounded(k, ValueKind::NewVarName, 0.0, BoundaryOption::Exclusive),
                                    BlockOption::OptionalParenthesized));
  }
  cmd.addSubComDesc(save);

  SubComDescriptor outfile("OUTFILE", SubComKind::KeywordValue);
  // COVB and CORB accept a file or a dataset, while MODEL and PARAMETER accept only a file path,
  // so PARAMETER=3 is refused because it is not a quoted file name.
  outfile.addParamDesc(ParamDescriptor("COVB", ValueKind::FileOrDataSet));
  outfile.addParamDesc(ParamDescriptor("CORB", ValueKind::FileOrDataSet));
  outfile.addParamDesc(ParamDescriptor("MODEL", ValueKind::FilePath));
  outfile.addParamDesc(ParamDescriptor("PARAMETER", ValueKind::FilePath));
  cmd.addSubComDesc(outfile);
  return cmd;
}

class KorvelGrammarTest : public ::testing::Test {
 protected:
  // Members are initialized in declaration order, so fSink is built before fMessages refers to it
  // and fGrammar before fParser takes it; reordering the fields would hand them unbuilt objects.
  KorvelGrammarTest() : fMessages(fSink), fGrammar(MakeKorvelGrammar()), fParser(fGrammar, fMessages) {
    fMessages.SetCommandName("KORVEL");
    fMessages.SetProcedureTitle("Generalized Linear Models");
    // Ten numeric variables take their indices in this order: y 0, a 1, b 2, c 3, x1 4, x2 5, w 6,
    // id 7, events 8, trials 9.
    for (const char* n : {"y", "a", "b", "c", "x1", "x2", "w", "id", "events", "trials"}) {
      fData.MakeVariable(n, VEXA_VarType::Numeric);
    }
  }
  // Text of the newest message, or empty when none has been reported; streamed after a failed
  // parse to explain it.
  std::string LastMessage() const { return fSink.Entries().empty() ? "" : fSink.Entries().back().fText; }

  CollectingMessageSink fSink;
  ParserMessage fMessages;
  CommandDescriptor fGrammar;
  UniversalParser fParser;
  VEXA_DataSource fData;
};

// The effects of a MODEL token list as the front end reads them: a variable,
// then while '(' or a crossing operator follows, another variable; ')' closes.
std::vector<std::string> ReadEffects(const std::vector<TokenInfoObj>& tokens) {
  std::vector<std::string> effects;
  std::size_t i = 0;
  // Each pass starts an effect at a variable token; crossing and nesting operators extend it, and
  // trailing close parentheses end it.
  while (i < tokens.size()) {
    std::string effect = tokens[i++].getString();
    int depth = 0;
    while (i < tokens.size() && (tokens[i].getOperatorCode() == OperatorCode::kOpenParen ||
                                 tokens[i].getOperatorCode() == OperatorCode::kAsterisk ||
                                 tokens[i].getOperatorCode() == OperatorCode::kBy)) {
      // An open parenthesis raises the nesting depth, and BY is written as *, so a BY x2 reads as
      // a*x2; each operator consumes itself and the name after it.
      depth += tokens[i].getOperatorCode() == OperatorCode::kOpenParen ? 1 : 0;
      effect += tokens[i].getOperatorCode() == OperatorCode::kOpenParen ? "(" : "*";
      effect += tokens[i + 1].getString();
      i += 2;
    }
    // Only as many close parentheses are taken as were opened, so b(a) ends after one and the next
    // token starts a fresh effect.
    for (; depth > 0 && i < tokens.size() && tokens[i].getOperatorCode() == OperatorCode::kCloseParen; --depth, ++i) {
      effect += ")";
    }
    effects.push_back(effect);
  }
  return effects;
}

TEST_F(KorvelGrammarTest, FullModelCommand) {
  CommandSpec spec;
  const char* text =
      "KORVEL y (ORDER=DESCENDING REFERENCE=FIRST) BY a b (ORDER=DATA) WITH x1 x2\n"
      "  /MODEL a b a*b x1 x1*x1 a BY x2 b(a) INTERCEPT=YES DISTRIBUTION=TWEEDIE(1.5) LINK=POWER(-0.5) OFFSET=w\n"
      "  /CRITERIA ANALYSISTYPE=ALL(LR) CILEVEL=90 CITYPE=PROFILE(1E-5) HCONVERGE=0 LCONVERGE=1E-4(RELATIVE)\n"
      "    MAXIT=50 METHOD=FISHER(2) SCALE=PEARSON SINGULAR=1E-10 INITIAL=0.1 0.2 NEGBIN(1.5)\n"
      "  /EMMEANS TABLES=a COMPARE=a CONTRAST=SIMPLE(2) PADJUST=SIDAK /EMMEANS\n"
      "  /MISSING CLASSMISSING=INCLUDE\n"
      "  /PRINT CPS HISTORY(2) SOLUTION(EXPONENTIATED) LMATRIX\n"
      "  /SAVE MEANPRED(mp:5) COOK XBPRED(eta)\n"
      "  /OUTFILE COVB='cov.csv' MODEL='model.xml'.\n";
  // A return of 0 means the command parsed; on failure the parser's last message is printed.
  ASSERT_EQ(fParser.getCommandSpecifications(text, spec), 0) << LastMessage();
  // Eight named subcommands: MODEL, CRITERIA, two EMMEANS, MISSING, PRINT, SAVE and OUTFILE; the
  // leading specification is not counted.
  EXPECT_EQ(spec.getNamedSubComCount(), 8);

  // Leading specification into the dependent, factor and covariate roles.
  VarSpecObj dep(fData, fMessages, "the dependent variable");
  VarSpecObj factors(fData, fMessages, "a factor");
  VarSpecObj covariates(fData, fMessages, "a covariate");
  dep.SetAllowQualifiers(true);
  factors.SetAllowQualifiers(true);
  // ValidateRegrVarList splits y … BY a b … WITH x1 x2 into the three roles, so factors a and b
  // are columns 1 and 2 and covariates x1 and x2 are columns 4 and 5.
  ASSERT_TRUE(dep.ValidateRegrVarList(spec.getLeadingSubCom()->exportParamObj()->getTokenList(), factors,
                                      covariates))
      << LastMessage();
  EXPECT_EQ(factors.GetValidVarInd(), (std::vector<int>{1, 2}));
  EXPECT_EQ(covariates.GetValidVarInd(), (std::vector<int>{4, 5}));
  std::vector<VarSpecObj::QualValue> quals;
  // The dependent's second qualifier is REFERENCE=FIRST; among the factors only b has a qualifier,
  // ORDER=DATA.
  ASSERT_TRUE(dep.SplitQualValues(quals));
  EXPECT_EQ(quals.at(1).fValue.getUpperString(), "FIRST");
  ASSERT_TRUE(factors.SplitQualValues(quals));
  EXPECT_EQ(quals.at(0).fValue.getUpperString(), "DATA");

  const SubComObj* model = spec.findSubComObj("MODEL");
  // Traced through ReadEffects: x1*x1 is a name, an asterisk and a name; a BY x2 becomes a*x2;
  // b(a) opens and closes one level.
  EXPECT_EQ(ReadEffects(model->exportParamObj()->getTokenList()),
            (std::vector<std::string>{"a", "b", "a*b", "x1", "x1*x1", "a*x2", "b(a)"}));
  EXPECT_EQ(model->getParamObj("DISTRIBUTION")->getStringOrLiteral(), "TWEEDIE");
  // TWEEDIE(1.5) and POWER(-0.5) come back as numeric qualifiers.
  EXPECT_DOUBLE_EQ(model->getParamObj("DISTRIBUTION")->getQualifier()->getNumberValue(), 1.5);
  EXPECT_DOUBLE_EQ(model->getParamObj("LINK")->getQualifier()->getNumberValue(), -0.5);
  EXPECT_EQ(model->getParamObj("OFFSET")->getTokenList().front().getString(), "w");

  const SubComObj* crit = spec.findSubComObj("CRITERIA");
  EXPECT_EQ(crit->getParamObj("ANALYSISTYPE")->getStringOrLiteral(), "ALL");
  EXPECT_EQ(crit->getParamObj("ANALYSISTYPE")->getQualifier()->getStringOrLiteral(), "LR");
  // MAXIT=50 resolves to MAXITERATIONS, the one keyword with that prefix.
  EXPECT_EQ(crit->getParamObj("MAXITERATIONS")->getIntegerValue(), 50);
  EXPECT_EQ(crit->getParamObj("METHOD")->getQualifier()->getIntegerValue(), 2);
  EXPECT_EQ(crit->getParamObj("LCONVERGE")->getQualifier()->getStringOrLiteral(), "RELATIVE");
  EXPECT_EQ(crit->getParamObj("HCONVERGE")->getQualifier(), nullptr);

  // INITIAL is kept as tokens and re-read with its own descriptor.
  ParamDescriptor initial("INITIAL", ValueKind::Initial);
  initial.addQualifDesc(Bounded("NEGBIN", ValueKind::Number, 0.0, BoundaryOption::Inclusive));
  std::unique_ptr<ParamObj> values;
  // The plain numbers collect in the number list, and NEGBIN(1.5) becomes a named alternative.
  ASSERT_EQ(fParser.parseParamTokens(initial, crit->getParamObj("INITIAL")->getTokenList(), "CRITERIA", values), 0);
  EXPECT_EQ(values->getNumberList(), (std::vector<double>{0.1, 0.2}));
  EXPECT_DOUBLE_EQ(values->getAlternative("NEGBIN")->getNumberValue(), 1.5);

  // Both EMMEANS are kept; findSubComObj returns the first one, which holds the CONTRAST.
  EXPECT_EQ(spec.findSubComObjs("EMMEANS").size(), 2u);
  const ParamObj* simple = spec.findSubComObj("EMMEANS")->getParamObj("CONTRAST")->getQualifier();
  ASSERT_NE(simple, nullptr);
  EXPECT_EQ(simple->getTokenList().front().getInteger(), 2);

  const SubComObj* print = spec.findSubComObj("PRINT");
  EXPECT_EQ(print->getParamObj("HISTORY")->getIntegerValue(), 2);
  EXPECT_EQ(print->getParamObj("SOLUTION")->getStringOrLiteral(), "EXPONENTIATED");
  EXPECT_NE(print->getParamObj("LMATRIX"), nullptr);
  // A flag named in PRINT has an object; FIT was not named, so it has none.
  EXPECT_EQ(print->getParamObj("FIT"), nullptr);

  const SubComObj* save = spec.findSubComObj("SAVE");
  EXPECT_EQ(save->getParamObj("MEANPRED")->getVarName().str(), "mp");
  // mp:5 gives root mp and group size 5; COOK has no value, and XBPRED(eta) has no size, which is
  // reported as −1.
  EXPECT_EQ(save->getParamObj("MEANPRED")->getRootCount(), 5);
  EXPECT_FALSE(save->getParamObj("COOK")->hasValue());
  EXPECT_EQ(save->getParamObj("XBPRED")->getRootCount(), -1);
  VarSpecObj newVars(fData, fMessages, "a saved variable", "SAVE");
  std::vector<VexaVarName> group;
  // Expanding root mp with size 5 gives five names, the last of them mp_5.
  ASSERT_TRUE(newVars.NewVarNamesByRoot("mp", 5, group, "MEANPRED", "SAVE"));
  EXPECT_EQ(group.back().str(), "mp_5");

  SysFileSpec covb;
  ASSERT_TRUE(spec.findSubComObj("OUTFILE")->getParamObj("COVB")->processSysFileSpec(covb));
  // The name is compared in upper case, so the check does not pin the case the spec stores.
  EXPECT_EQ(GetUpperString(covb.GetDocString()), "COV.CSV");
  // A command that parses and validates cleanly leaves no message at all.
  EXPECT_TRUE(fSink.Entries().empty());
}

TEST_F(KorvelGrammarTest, EventsTrialsAndRepeated) {
  CommandSpec spec;
  ASSERT_EQ(fParser.getCommandSpecifications(
                "KORVEL events OF trials BY a WITH x1 /MODEL a x1 DISTRIBUTION=BINOMIAL LINK=LOGIT\n"
                "/REPEATED SUBJECT=id WITHINSUBJECT=c SORT=NO CORRTYPE=MDEPENDENT(2) ADJUSTCORR=NO COVB=MODEL\n"
                "  PCONVERGE=1E-6(ABSOLUTE) UPDATECORR=2 MAXITERATIONS=0",
                spec),
            0)
      << LastMessage();
  const std::vector<TokenInfoObj>& lead = spec.getLeadingSubCom()->exportParamObj()->getTokenList();
  // The lead tokens are events, OF, trials, BY, a, WITH, x1, so the subspan from index 3 starts at
  // BY for ValidateFactAndCovar.
  ASSERT_GE(lead.size(), 3u);
  EXPECT_TRUE(lead[0].IsVarName());
  EXPECT_EQ(lead[1].getUpperString(), "OF");
  VarSpecObj events(fData, fMessages, "the events variable");
  // The events variable must be numeric.
  events.SetNumericVars(true);
  ASSERT_TRUE(events.ValidateVariable(lead[0]));
  VarSpecObj factors(fData, fMessages, "a factor");
  VarSpecObj covariates(fData, fMessages, "a covariate");
  ASSERT_TRUE(factors.ValidateFactAndCovar(std::span(lead).subspan(3), covariates));
  EXPECT_EQ(factors.GetNValidVars(), 1);
  EXPECT_EQ(covariates.GetNValidVars(), 1);

  const SubComObj* rep = spec.findSubComObj("REPEATED");
  EXPECT_EQ(rep->getParamObj("CORRTYPE")->getStringOrLiteral(), "MDEPENDENT");
  EXPECT_EQ(rep->getParamObj("CORRTYPE")->getQualifier()->getIntegerValue(), 2);
  EXPECT_EQ(rep->getParamObj("SORT")->getStringOrLiteral(), "NO");
  // MAXITERATIONS=0 passes because its lower bound is inclusive.
  EXPECT_EQ(rep->getParamObj("MAXITERATIONS")->getIntegerValue(), 0);
}

// A command that must fail, paired with the exact message it must produce.
struct KorvelRefusal {
  const char* fText;
  const char* fMessage;
};

class KorvelRefused : public KorvelGrammarTest, public ::testing::WithParamInterface<KorvelRefusal> {};

// Each command must fail with kSyntaxError and exactly one message, which is compared in full,
// including the 1-based line and column.
TEST_P(KorvelRefused, WithTheParsersMessage) {
  CommandSpec spec;
  EXPECT_EQ(fParser.getCommandSpecifications(GetParam().fText, spec), UniversalParser::kSyntaxError);
  ASSERT_EQ(fSink.Entries().size(), 1u);
  EXPECT_EQ(LastMessage(), GetParam().fMessage);
}

// Column numbers point at the offending token: in KORVEL y /CRITERIA MAX=5 the first 19 characters
// come before MAX, so it starts at column 20, and in MAXSTEPHALVING=0 the 0 falls at column 35.
INSTANTIATE_TEST_SUITE_P(
    Bounds, KorvelRefused,
    ::testing::Values(
        KorvelRefusal{"KORVEL y /CRITERIA MAX=5",
                      "The abbreviation MAX in subcommand CRITERIA of command KORVEL is ambiguous: it may mean "
                      "MAXITERATIONS or MAXSTEPHALVING (line 1, column 20)."},
        KorvelRefusal{"KORVEL y /CRITERIA MAXSTEPHALVING=0",
                      "The value 0 of keyword MAXSTEPHALVING in subcommand CRITERIA of command KORVEL is out of "
                      "range: it must be greater than 0 (line 1, column 35)."},
        KorvelRefusal{"KORVEL y /REPEATED SUBJECT=id CORRTYPE=FIXED(0.5 1.2)",
                      "The value 1.2 of keyword CORRTYPE FIXED in subcommand REPEATED of command KORVEL is out of "
                      "range: it must be less than or equal to 1 (line 1, column 50)."},
        KorvelRefusal{"KORVEL y /MODEL a DISTRIBUTION=NEGBIN(MLEX)",
                      "Invalid value MLEX for keyword DISTRIBUTION NEGBIN in subcommand MODEL of command KORVEL; the "
                      "values are a number or MLE (line 1, column 39)."},
        KorvelRefusal{"KORVEL y /SAVE CIMEANPRED",
                      "The abbreviation CIMEANPRED in subcommand SAVE of command KORVEL is ambiguous: it may mean "
                      "CIMEANPREDL or CIMEANPREDU (line 1, column 16)."},
        KorvelRefusal{"KORVEL y /OUTFILE PARAMETER=3",
                      "The value 3 of keyword PARAMETER in subcommand OUTFILE of command KORVEL has the wrong type: "
                      "a quoted file name is expected (line 1, column 29)."}));

} // namespace
