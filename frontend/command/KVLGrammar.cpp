/*
 * Builds the descriptors that tell the host parser which subcommands KORVEL takes and which
 * keywords, values and ranges each accepts. Small builders in an unnamed namespace make keyword
 * lists, flags and bounded numbers. One function per subcommand assembles its descriptor, and
 * Declare adds them all to the command. InitialDescriptor supplies a separate descriptor for the
 * INITIAL values. The link keywords are read from the links' descriptor table, so a new link
 * reaches the grammar without a change here.
 */
#include "frontend/command/KVLGrammar.h"

#include <initializer_list>
#include <string>

#include "engine/links/QVRLinkDescriptor.h"
#include "host/procedure/parser/GrammarCodes.h"
#include "host/procedure/parser/SubComDescriptor.h"

namespace KVLGrammar {
namespace {

// A keyword whose value must be one of the listed words.
ParamDescriptor Words(const char* name, std::initializer_list<const char*> words) {
  ParamDescriptor p(name, ValueKind::Word);
  for (const char* w : words) p.addStringValue(w);
  return p;
}

ParamDescriptor Flag(const char* name) { return ParamDescriptor(name, ValueKind::Flag); }

ParamDescriptor Number(const char* name, ValueKind kind = ValueKind::Number) {
  return ParamDescriptor(name, kind);
}

// Only the lower bound is set; callers add an upper bound where one is needed.
ParamDescriptor Bounded(const char* name, ValueKind kind, double lower, BoundaryOption lowerOption) {
  ParamDescriptor p(name, kind);
  p.setLowerBoundary(lower, lowerOption);
  return p;
}

// KEYWORD(value) inside an alternatives value or a keyword list.
ParamDescriptor Parenthesized(ParamDescriptor p, BlockOption option) {
  // Works on its own copy of the descriptor and returns it with the block option set.
  p.setBlockOption(option);
  return p;
}

// A convergence criterion: a number >= 0 with an optional (ABSOLUTE) or
// (RELATIVE) qualifier.
ParamDescriptor Convergence(const char* name) {
  // Example: HCONVERGE = 1E-6 (RELATIVE), or 0 alone, since the qualifier is optional and the
  // lower bound 0 is inclusive.
  ParamDescriptor p(name, ValueKind::Qualified);
  p.setMainDesc(Bounded("", ValueKind::Number, 0.0, BoundaryOption::Inclusive));
  p.setQualifDesc(Words("", {"ABSOLUTE", "RELATIVE"}));
  p.setQualifOption(QualifOption::Optional);
  return p;
}

SubComDescriptor Leading() {
  // Read by the procedure itself: a dependent with qualifiers, or
  // events OF trials, then BY factors and WITH covariates.
  SubComDescriptor s("", SubComKind::Leading);
  // Exported as an unparsed token list, so the host parser checks none of its variables.
  s.setExportParamDesc(ParamDescriptor("", ValueKind::TokenList));
  return s;
}

SubComDescriptor Model() {
  SubComDescriptor s("MODEL", SubComKind::KeywordValue);
  // The effect list, which has no keyword, is exported as a token list; allowing an empty
  // subcommand admits a bare MODEL.
  s.setExportParamDesc(ParamDescriptor("", ValueKind::TokenList));
  s.allowSubComEmpty();
  s.addParamDesc(Words("INTERCEPT", {"YES", "NO"}));
  // OFFSET and SCALEWEIGHT stay token lists for the procedure to resolve.
  s.addParamDesc(ParamDescriptor("OFFSET", ValueKind::TokenList));
  s.addParamDesc(ParamDescriptor("SCALEWEIGHT", ValueKind::TokenList));

  ParamDescriptor dist("DISTRIBUTION", ValueKind::Alternatives);
  for (const char* w : {"BINOMIAL", "GAMMA", "IGAUSS", "NORMAL", "POISSON", "MULTINOMIAL"}) {
    dist.addStringValue(w);
  }
  // NEGBIN takes k >= 0 or MLE, and its parentheses may be left out; TWEEDIE needs parentheses
  // around p with 1 < p < 2, both ends excluded.
  ParamDescriptor negbin = Bounded("NEGBIN", ValueKind::Number, 0.0, BoundaryOption::Inclusive);
  negbin.addStringValue("MLE");
  dist.addQualifDesc(Parenthesized(negbin, BlockOption::OptionalParenthesized));
  ParamDescriptor tweedie = Bounded("TWEEDIE", ValueKind::Number, 1.0, BoundaryOption::Exclusive);
  tweedie.setUpperBoundary(2.0, BoundaryOption::Exclusive);
  dist.addQualifDesc(Parenthesized(tweedie, BlockOption::Parenthesized));
  s.addParamDesc(dist);

  // The links' keywords in code order: the plain words, then those written
  // with their parameter, KEYWORD(value).
  ParamDescriptor link("LINK", ValueKind::Alternatives);
  // Two passes keep the plain words ahead of the parameterized ones; a link whose parameter kind
  // is Command must be written KEYWORD(value).
  for (const QVR::LinkDescriptor& l : QVR::LinkDescriptors()) {
    if (l.fParameter != QVR::LinkParameterKind::Command) link.addStringValue(std::string(l.fKeyword));
  }
  for (const QVR::LinkDescriptor& l : QVR::LinkDescriptors()) {
    if (l.fParameter == QVR::LinkParameterKind::Command) {
      link.addQualifDesc(
          Parenthesized(ParamDescriptor(std::string(l.fKeyword), ValueKind::Number), BlockOption::Parenthesized));
    }
  }
  s.addParamDesc(link);
  return s;
}

SubComDescriptor Criteria() {
  SubComDescriptor s("CRITERIA", SubComKind::KeywordValue);
  ParamDescriptor analysis("ANALYSISTYPE", ValueKind::Qualified);
  // ANALYSISTYPE takes an integer or ALL, qualified by WALD or LR.
  ParamDescriptor type("", ValueKind::Integer);
  type.addStringValue("ALL");
  analysis.setMainDesc(type);
  analysis.setQualifDesc(Words("", {"WALD", "LR"}));
  s.addParamDesc(analysis);
  s.addParamDesc(Bounded("CHECKSEP", ValueKind::Integer, 0.0, BoundaryOption::Inclusive));
  // CILEVEL admits 0 up to but not including 100.
  ParamDescriptor ci = Bounded("CILEVEL", ValueKind::Number, 0.0, BoundaryOption::Inclusive);
  ci.setUpperBoundary(100.0, BoundaryOption::Exclusive);
  s.addParamDesc(ci);
  ParamDescriptor citype("CITYPE", ValueKind::Alternatives);
  citype.addStringValue("WALD");
  // CITYPE is WALD or PROFILE, the latter with an optional value of at least 0.
  citype.addQualifDesc(Parenthesized(Bounded("PROFILE", ValueKind::Number, 0.0, BoundaryOption::Inclusive),
                                     BlockOption::OptionalParenthesized));
  s.addParamDesc(citype);
  s.addParamDesc(Words("COVB", {"MODEL", "ROBUST"}));
  s.addParamDesc(Convergence("HCONVERGE"));
  // INITIAL stays a token list here; the parse state also receives InitialDescriptor, which
  // describes INITIAL with its NEGBIN qualifier.
  s.addParamDesc(ParamDescriptor("INITIAL", ValueKind::TokenList));
  s.addParamDesc(Convergence("LCONVERGE"));
  s.addParamDesc(Words("LIKELIHOOD", {"FULL", "KERNEL"}));
  s.addParamDesc(Bounded("MAXITERATIONS", ValueKind::Integer, 0.0, BoundaryOption::Inclusive));
  // MAXSTEPHALVING must exceed 0, while MAXITERATIONS may be 0.
  s.addParamDesc(Bounded("MAXSTEPHALVING", ValueKind::Integer, 0.0, BoundaryOption::Exclusive));
  ParamDescriptor method("METHOD", ValueKind::Alternatives);
  method.addStringValue("NEWTON");
  // METHOD is NEWTON or FISHER, the latter with an optional integer above 0.
  method.addQualifDesc(Parenthesized(Bounded("FISHER", ValueKind::Integer, 0.0, BoundaryOption::Exclusive),
                                     BlockOption::OptionalParenthesized));
  s.addParamDesc(method);
  s.addParamDesc(Convergence("PCONVERGE"));
  // SCALE is a number above 0 or one of MLE, DEVIANCE and PEARSON.
  ParamDescriptor scale = Bounded("SCALE", ValueKind::Number, 0.0, BoundaryOption::Exclusive);
  for (const char* w : {"MLE", "DEVIANCE", "PEARSON"}) scale.addStringValue(w);
  s.addParamDesc(scale);
  s.addParamDesc(Bounded("SINGULAR", ValueKind::Number, 0.0, BoundaryOption::Exclusive));
  return s;
}

SubComDescriptor Repeated() {
  SubComDescriptor s("REPEATED", SubComKind::KeywordValue);
  s.addParamDesc(ParamDescriptor("SUBJECT", ValueKind::VarList));
  s.addParamDesc(ParamDescriptor("WITHINSUBJECT", ValueKind::VarList));
  s.addParamDesc(Words("SORT", {"YES", "NO"}));
  ParamDescriptor corr("CORRTYPE", ValueKind::Alternatives);
  for (const char* w : {"INDEPENDENT", "EXCHANGEABLE", "UNSTRUCTURED"}) corr.addStringValue(w);
  // CORRTYPE is a plain word, AR with an optional integer, FIXED with a list of values in [0, 1],
  // or MDEPENDENT with an integer above 0.
  corr.addQualifDesc(Parenthesized(Number("AR", ValueKind::Integer), BlockOption::OptionalParenthesized));
  ParamDescriptor fixed = Bounded("FIXED", ValueKind::NumberList, 0.0, BoundaryOption::Inclusive);
  fixed.setUpperBoundary(1.0, BoundaryOption::Inclusive);
  corr.addQualifDesc(Parenthesized(fixed, BlockOption::Parenthesized));
  corr.addQualifDesc(Parenthesized(Bounded("MDEPENDENT", ValueKind::Integer, 0.0, BoundaryOption::Exclusive),
                                   BlockOption::Parenthesized));
  s.addParamDesc(corr);
  s.addParamDesc(Words("ADJUSTCORR", {"YES", "NO"}));
  s.addParamDesc(Words("COVB", {"MODEL", "ROBUST"}));
  // Unlike CRITERIA, HCONVERGE here is a bare number >= 0 with no ABSOLUTE or RELATIVE qualifier.
  s.addParamDesc(Bounded("HCONVERGE", ValueKind::Number, 0.0, BoundaryOption::Inclusive));
  s.addParamDesc(Bounded("MAXITERATIONS", ValueKind::Integer, 0.0, BoundaryOption::Inclusive));
  s.addParamDesc(Convergence("PCONVERGE"));
  s.addParamDesc(Bounded("UPDATECORR", ValueKind::Integer, 0.0, BoundaryOption::Inclusive));
  return s;
}

SubComDescriptor Emmeans() {
  SubComDescriptor s("EMMEANS", SubComKind::KeywordValue);
  // EMMEANS may be empty and may appear more than once; Parse collects every occurrence.
  s.allowSubComEmpty();
  s.allowSubComRepeat();
  s.addParamDesc(ParamDescriptor("TABLES", ValueKind::VarList));
  ParamDescriptor control("CONTROL", ValueKind::VarList);
  ParamDescriptor value("", ValueKind::Number);
  value.addStringValue("MEAN");
  // Each CONTROL variable must carry a value, either a number or MEAN.
  control.setQualifDesc(value);
  control.setQualifOption(QualifOption::Required);
  s.addParamDesc(control);
  s.addParamDesc(Words("SCALE", {"ORIGINAL", "TRANSFORMED"}));
  s.addParamDesc(ParamDescriptor("COMPARE", ValueKind::VarList));
  ParamDescriptor contrast("CONTRAST", ValueKind::Alternatives);
  for (const char* w : {"PAIRWISE", "DEVIATION", "DIFFERENCE", "HELMERT", "REPEATED"}) {
    contrast.addStringValue(w);
  }
  // The metric and the reference value are checked by the procedure, which
  // knows the compared factor.
  contrast.addQualifDesc(Parenthesized(ParamDescriptor("POLYNOMIAL", ValueKind::TokenList),
                                       BlockOption::OptionalParenthesized));
  contrast.addQualifDesc(Parenthesized(ParamDescriptor("SIMPLE", ValueKind::TokenList),
                                       BlockOption::OptionalParenthesized));
  s.addParamDesc(contrast);
  s.addParamDesc(Words("PADJUST", {"LSD", "BONFERRONI", "SEQBONFERRONI", "SIDAK", "SEQSIDAK"}));
  return s;
}

SubComDescriptor Missing() {
  SubComDescriptor s("MISSING", SubComKind::KeywordValue);
  s.addParamDesc(Words("CLASSMISSING", {"EXCLUDE", "INCLUDE"}));
  return s;
}

SubComDescriptor Print() {
  // PRINT takes any set of these flags, plus HISTORY with an optional integer above 0 and SOLUTION
  // with an optional (EXPONENTIATED).
  SubComDescriptor s("PRINT", SubComKind::KeywordList);
  for (const char* f : {"CORB", "COVB", "CPS", "DESCRIPTIVES", "FIT", "GEF", "LAGRANGE", "LMATRIX",
                        "MODELINFO", "SUMMARY", "WORKINGCORR", "NONE"}) {
    s.addParamDesc(Flag(f));
  }
  s.addParamDesc(Parenthesized(Bounded("HISTORY", ValueKind::Integer, 0.0, BoundaryOption::Exclusive),
                               BlockOption::OptionalParenthesized));
  s.addParamDesc(Parenthesized(Words("SOLUTION", {"EXPONENTIATED"}), BlockOption::OptionalParenthesized));
  return s;
}

SubComDescriptor Save() {
  SubComDescriptor s("SAVE", SubComKind::KeywordList);
  // Each of the fourteen keywords may stand alone or carry a new variable name in parentheses.
  for (const char* k : {"XBPRED", "XBSTDERROR", "MEANPRED", "CIMEANPREDL", "CIMEANPREDU", "PREDVAL",
                        "LEVERAGE", "RESID", "PEARSONRESID", "DEVIANCERESID", "STDPEARSONRESID",
                        "STDDEVIANCERESID", "LIKELIHOODRESID", "COOK"}) {
    // A name, or for the multinomial a root name with ':' and a group size > 0.
    s.addParamDesc(Parenthesized(Bounded(k, ValueKind::NewVarName, 0.0, BoundaryOption::Exclusive),
                                 BlockOption::OptionalParenthesized));
  }
  return s;
}

SubComDescriptor Outfile() {
  SubComDescriptor s("OUTFILE", SubComKind::KeywordValue);
  // COVB and CORB may name a file or a dataset; MODEL and PARAMETER only a file path.
  s.addParamDesc(ParamDescriptor("COVB", ValueKind::FileOrDataSet));
  s.addParamDesc(ParamDescriptor("CORB", ValueKind::FileOrDataSet));
  s.addParamDesc(ParamDescriptor("MODEL", ValueKind::FilePath));
  s.addParamDesc(ParamDescriptor("PARAMETER", ValueKind::FilePath));
  return s;
}

} // namespace

void Declare(CommandDescriptor& command) {
  // The leading specification is declared first, then the subcommands in the order Parse
  // interprets them.
  command.addSubComDesc(Leading());
  command.addSubComDesc(Model());
  command.addSubComDesc(Criteria());
  command.addSubComDesc(Repeated());
  command.addSubComDesc(Emmeans());
  command.addSubComDesc(Missing());
  command.addSubComDesc(Print());
  command.addSubComDesc(Save());
  command.addSubComDesc(Outfile());
}

ParamDescriptor InitialDescriptor() {
  // INITIAL may carry NEGBIN(k) with k >= 0, and its parentheses are required.
  ParamDescriptor initial("INITIAL", ValueKind::Initial);
  initial.addQualifDesc(Parenthesized(Bounded("NEGBIN", ValueKind::Number, 0.0, BoundaryOption::Inclusive),
                                      BlockOption::Parenthesized));
  return initial;
}

} // namespace KVLGrammar
