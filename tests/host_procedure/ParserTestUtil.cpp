/*
 * Builds a test command grammar and dictionary, runs the parser on command text, and renders each
 * successful parse as one line of text. Parse connects a collecting sink, a ParserMessage and a
 * UniversalParser for one grammar, and returns the result code and every message. It fills the
 * dump only when parsing succeeds. The CommandSpec Dump walks subcommands in order: the exported
 * parameter goes in angle brackets, then each parameter as name=value. The value text comes from
 * Value, which switches on ValueKind and recurses into qualifiers, var-list qualifiers and
 * alternatives.
 */
#include "ParserTestUtil.h"

#include <fmt/format.h>

#include "host/procedure/parser/ParserStrings.h"
#include "host/procedure/parser/UniversalParser.h"

namespace parser_test {

CommandDescriptor MakeTestGrammar() {
  CommandDescriptor cmd("TESTCMD", "Test Procedure");

  // The nameless Leading subcommand exports its tokens as a raw token list, which Dump prints in
  // angle brackets.
  SubComDescriptor lead("", SubComKind::Leading);
  lead.setExportParamDesc(ParamDescriptor("", ValueKind::TokenList));
  cmd.addSubComDesc(lead);

  // MODEL mixes an exported token list, which holds effects such as x1*x2(a), with keyword
  // parameters in the same subcommand.
  SubComDescriptor model("MODEL", SubComKind::KeywordValue);
  model.setExportParamDesc(ParamDescriptor("", ValueKind::TokenList));
  ParamDescriptor intercept("INTERCEPT", ValueKind::Word);
  intercept.addStringValue("YES");
  intercept.addStringValue("NO");
  model.addParamDesc(intercept);
  model.addParamDesc(ParamDescriptor("OFFSET", ValueKind::TokenList));
  // DISTRIBUTION picks one word, or one qualifier with a number: NEGBIN takes 0 or more, or the
  // word MLE, and may go without parentheses; TWEEDIE needs parentheses and a value strictly
  // between 1 and 2, so 1.5 passes but 1 and 2 fail.
  ParamDescriptor dist("DISTRIBUTION", ValueKind::Alternatives);
  for (const char* w : {"NORMAL", "POISSON", "BINOMIAL"}) dist.addStringValue(w);
  ParamDescriptor negbin("NEGBIN", ValueKind::Number);
  negbin.addStringValue("MLE");
  negbin.setLowerBoundary(0.0, BoundaryOption::Inclusive);
  negbin.setBlockOption(BlockOption::OptionalParenthesized);
  dist.addQualifDesc(negbin);
  ParamDescriptor tweedie("TWEEDIE", ValueKind::Number);
  tweedie.setLowerBoundary(1.0, BoundaryOption::Exclusive);
  tweedie.setUpperBoundary(2.0, BoundaryOption::Exclusive);
  tweedie.setBlockOption(BlockOption::Parenthesized);
  dist.addQualifDesc(tweedie);
  model.addParamDesc(dist);
  ParamDescriptor link("LINK", ValueKind::Alternatives);
  for (const char* w : {"IDENTITY", "LOG", "LOGIT", "CUMLOGIT", "CUMPROBIT"}) link.addStringValue(w);
  // POWER has no bounds, so POWER(-1) is accepted, but POWER() with no number is in the malformed
  // inputs.
  link.addQualifDesc(ParamDescriptor("POWER", ValueKind::Number));
  model.addParamDesc(link);
  cmd.addSubComDesc(model);

  SubComDescriptor crit("CRITERIA", SubComKind::KeywordValue);
  // The range 0 to 100 includes 0 but not 100, so CILEVEL=-1 fails.
  ParamDescriptor cilevel("CILEVEL", ValueKind::Number);
  cilevel.setLowerBoundary(0.0, BoundaryOption::Inclusive);
  cilevel.setUpperBoundary(100.0, BoundaryOption::Exclusive);
  crit.addParamDesc(cilevel);
  ParamDescriptor maxit("MAXITERATIONS", ValueKind::Integer);
  maxit.setLowerBoundary(0.0, BoundaryOption::Inclusive);
  crit.addParamDesc(maxit);
  ParamDescriptor scale("SCALE", ValueKind::Number);
  for (const char* w : {"MLE", "DEVIANCE", "PEARSON"}) scale.addStringValue(w);
  scale.setLowerBoundary(0.0, BoundaryOption::Exclusive);
  crit.addParamDesc(scale);
  // Qualified parameters pair a main value with one qualifier word; Value renders them as
  // main(qualifier).
  ParamDescriptor pconv("PCONVERGE", ValueKind::Qualified);
  ParamDescriptor pmain("", ValueKind::Number);
  pmain.setLowerBoundary(0.0, BoundaryOption::Inclusive);
  pconv.setMainDesc(pmain);
  ParamDescriptor absrel("", ValueKind::Word);
  absrel.addStringValue("ABSOLUTE");
  absrel.addStringValue("RELATIVE");
  pconv.setQualifDesc(absrel);
  crit.addParamDesc(pconv);
  // The main value is an integer or the word ALL, so both ANALYSISTYPE=3(WALD) and
  // ANALYSISTYPE=ALL(LR) fit.
  ParamDescriptor atype("ANALYSISTYPE", ValueKind::Qualified);
  ParamDescriptor amain("", ValueKind::Integer);
  amain.addStringValue("ALL");
  atype.setMainDesc(amain);
  ParamDescriptor chisq("", ValueKind::Word);
  chisq.addStringValue("WALD");
  chisq.addStringValue("LR");
  atype.setQualifDesc(chisq);
  crit.addParamDesc(atype);
  // INITIAL takes either numbers or a file, plus an optional NEGBIN alternative of 0 or more;
  // Value appends these alternatives after the list.
  ParamDescriptor initial("INITIAL", ValueKind::Initial);
  ParamDescriptor initNegbin("NEGBIN", ValueKind::Number);
  initNegbin.setLowerBoundary(0.0, BoundaryOption::Inclusive);
  initial.addQualifDesc(initNegbin);
  crit.addParamDesc(initial);
  ParamDescriptor fixed("FIXED", ValueKind::NumberList);
  fixed.setLowerBoundary(0.0, BoundaryOption::Inclusive);
  fixed.setUpperBoundary(1.0, BoundaryOption::Inclusive);
  crit.addParamDesc(fixed);
  // METHOD is NEWTON or FISHER, and FISHER takes an optional parenthesized integer that must be
  // above 0.
  ParamDescriptor method("METHOD", ValueKind::Alternatives);
  method.addStringValue("NEWTON");
  ParamDescriptor fisher("FISHER", ValueKind::Integer);
  fisher.setLowerBoundary(0.0, BoundaryOption::Exclusive);
  fisher.setBlockOption(BlockOption::OptionalParenthesized);
  method.addQualifDesc(fisher);
  crit.addParamDesc(method);
  cmd.addSubComDesc(crit);

  SubComDescriptor rep("REPEATED", SubComKind::KeywordValue);
  rep.addParamDesc(ParamDescriptor("SUBJECT", ValueKind::VarList));
  rep.addParamDesc(ParamDescriptor("WITHINSUBJECT", ValueKind::VarList));
  // CORRTYPE reuses the name FIXED as a qualifier here, separate from the CRITERIA FIXED
  // parameter, with the same 0 to 1 bounds.
  ParamDescriptor corr("CORRTYPE", ValueKind::Alternatives);
  corr.addStringValue("INDEPENDENT");
  corr.addStringValue("EXCHANGEABLE");
  corr.addQualifDesc(ParamDescriptor("AR", ValueKind::Integer));
  ParamDescriptor fixedCorr("FIXED", ValueKind::NumberList);
  fixedCorr.setLowerBoundary(0.0, BoundaryOption::Inclusive);
  fixedCorr.setUpperBoundary(1.0, BoundaryOption::Inclusive);
  corr.addQualifDesc(fixedCorr);
  rep.addParamDesc(corr);
  cmd.addSubComDesc(rep);

  SubComDescriptor emm("EMMEANS", SubComKind::KeywordValue);
  // EMMEANS may appear with no parameters and more than once in one command.
  emm.allowSubComEmpty();
  emm.allowSubComRepeat();
  emm.addParamDesc(ParamDescriptor("TABLES", ValueKind::VarList));
  // Each CONTROL variable must carry a qualifier that is a number or MEAN, so x1() is rejected.
  ParamDescriptor control("CONTROL", ValueKind::VarList);
  ParamDescriptor controlValue("", ValueKind::Number);
  controlValue.addStringValue("MEAN");
  control.setQualifDesc(controlValue);
  control.setQualifOption(QualifOption::Required);
  emm.addParamDesc(control);
  ParamDescriptor contrast("CONTRAST", ValueKind::Alternatives);
  contrast.addStringValue("PAIRWISE");
  ParamDescriptor simple("SIMPLE", ValueKind::TokenList);
  simple.setBlockOption(BlockOption::OptionalParenthesized);
  contrast.addQualifDesc(simple);
  emm.addParamDesc(contrast);
  cmd.addSubComDesc(emm);

  // PRINT is a keyword list: flags stand alone, while HISTORY and SOLUTION may add a parenthesized
  // value.
  SubComDescriptor print("PRINT", SubComKind::KeywordList);
  print.addParamDesc(ParamDescriptor("CPS", ValueKind::Flag));
  print.addParamDesc(ParamDescriptor("FIT", ValueKind::Flag));
  ParamDescriptor history("HISTORY", ValueKind::Integer);
  history.setLowerBoundary(0.0, BoundaryOption::Exclusive);
  history.setBlockOption(BlockOption::OptionalParenthesized);
  print.addParamDesc(history);
  ParamDescriptor solution("SOLUTION", ValueKind::Word);
  solution.addStringValue("EXPONENTIATED");
  solution.setBlockOption(BlockOption::OptionalParenthesized);
  print.addParamDesc(solution);
  print.addParamDesc(ParamDescriptor("NONE", ValueKind::Flag));
  cmd.addSubComDesc(print);

  SubComDescriptor save("SAVE", SubComKind::KeywordList);
  // XBPRED and RESID name new variables, each with an optional parenthesized part and a lower
  // bound above 0.
  for (const char* k : {"XBPRED", "RESID"}) {
    ParamDescriptor p(k, ValueKind::NewVarName);
    p.setBlockOption(BlockOption::OptionalParenthesized);
    p.setLowerBoundary(0.0, BoundaryOption::Exclusive);
    save.addParamDesc(p);
  }
  // ROOTED needs its parentheses, unlike the two keywords above.
  ParamDescriptor root("ROOTED", ValueKind::TokenList);
  root.setBlockOption(BlockOption::Parenthesized);
  save.addParamDesc(root);
  cmd.addSubComDesc(save);

  // The three OUTFILE keywords cover the three file value kinds, which Value prints as either
  // dataset:name or a quoted path.
  SubComDescriptor out("OUTFILE", SubComKind::KeywordValue);
  out.addParamDesc(ParamDescriptor("COVB", ValueKind::FileOrDataSet));
  out.addParamDesc(ParamDescriptor("MODEL", ValueKind::FilePath));
  out.addParamDesc(ParamDescriptor("SPEC", ValueKind::SysFileSpec));
  cmd.addSubComDesc(out);

  SubComDescriptor missing("MISSING", SubComKind::KeywordValue);
  ParamDescriptor classMissing("CLASSMISSING", ValueKind::Word);
  classMissing.addStringValue("EXCLUDE");
  classMissing.addStringValue("INCLUDE");
  missing.addParamDesc(classMissing);
  cmd.addSubComDesc(missing);
  return cmd;
}

void FillTestDictionary(VEXA_DataSource& data) {
  for (const char* name : {"y", "a", "b", "c", "x1", "x2", "x3", "w"}) data.MakeVariable(name, VEXA_VarType::Numeric);
  data.MakeVariable("s", VEXA_VarType::String, 8);
  data.MakeVariable("id", VEXA_VarType::Numeric);
}

namespace {

// All numbers in dumps go through NumberToString, so expected strings share one number format.
std::string Num(double x) { return NumberToString(x); }

// Token texts are joined by single spaces, so the original spacing and line breaks are lost: the
// tokens x1, *, x2 give "x1 * x2".
std::string Tokens(const std::vector<TokenInfoObj>& tokens) {
  std::string out;
  for (const TokenInfoObj& t : tokens) {
    if (!out.empty()) out += ' ';
    out += t.getText();
  }
  return out;
}

// An absent value and a Flag both give an empty string, so Dump prints only the parameter name.
std::string Value(const ParamObj& p) {
  if (!p.hasValue()) return {};
  switch (p.getKind()) {
    case ValueKind::Flag: return {};
    case ValueKind::TokenList: return "[" + Tokens(p.getTokenList()) + "]";
    case ValueKind::Word: return p.getStringOrLiteral();
    case ValueKind::Number:
    // If a word was given in place of a number, such as NEGBIN=MLE, the word is printed rather
    // than a number.
    case ValueKind::Integer: return p.isStringValueCase() ? p.getStringOrLiteral() : Num(p.getNumberValue());
    case ValueKind::NumberList:
    case ValueKind::Initial: {
      // The file form of a number list is printed as a quoted path, and the list and alternatives
      // are skipped.
      if (p.isFile()) return "'" + p.getFilePath() + "'";
      std::string out = "(";
      for (std::size_t i = 0; i < p.getNumberList().size(); ++i) {
        // Numbers are joined by commas with no spaces inside one pair of parentheses.
        out += (i ? "," : "") + Num(p.getNumberList()[i]);
      }
      out += ")";
      // Alternatives go through Dump, so each is shown as name=value after a space.
      for (const auto& alt : p.getAlternatives()) out += " " + Dump(*alt);
      return out;
    }
    case ValueKind::NewVarName:
      // A negative root count means no count was given, so only the name is printed; otherwise the
      // result looks like p:3.
      return p.getRootCount() >= 0 ? fmt::format("{}:{}", p.getVarName().str(), p.getRootCount())
                                   : p.getVarName().str();
    case ValueKind::VarList: {
      std::string out;
      // Terms are separated by spaces and the factors in a term by '*'. A range prints as "a TO
      // b", and a qualifier on a factor is added in parentheses, as in x1(MEAN).
      for (const VarListTerm& term : p.getVarListTerms()) {
        if (!out.empty()) out += ' ';
        for (std::size_t i = 0; i < term.size(); ++i) {
          if (i) out += '*';
          out += term[i].fName.str();
          if (term[i].IsRange()) out += " TO " + term[i].fRangeEnd.str();
          if (term[i].fpQualifier) out += "(" + Value(*term[i].fpQualifier) + ")";
        }
      }
      return out;
    }
    case ValueKind::FilePath:
    case ValueKind::SysFileSpec:
    case ValueKind::FileOrDataSet:
      return p.isDataSet() ? "dataset:" + p.getFilePath() : "'" + p.getFilePath() + "'";
    case ValueKind::Qualified: {
      std::string main = p.isStringValueCase() ? p.getStringOrLiteral() : Num(p.getNumberValue());
      return p.getQualifier() ? main + "(" + Value(*p.getQualifier()) + ")" : main;
    }
    case ValueKind::Alternatives:
      return p.getQualifier() ? p.getStringOrLiteral() + "(" + Value(*p.getQualifier()) + ")"
                              : p.getStringOrLiteral();
  }
  // Reached only for a kind that no case handles.
  return "?";
}

} // namespace

std::string Dump(const ParamObj& p) {
  const std::string v = Value(p);
  // Value is always computed, but it is used only when the parameter has a value and is not a
  // flag.
  if (p.getKind() == ValueKind::Flag || !p.hasValue()) return p.getParamName();
  return p.getParamName() + "=" + v;
}

std::string Dump(const CommandSpec& spec) {
  std::string out;
  for (int i = 0; i < spec.getSubComListSize(); ++i) {
    // Each index below getSubComListSize is dereferenced without a null check.
    const SubComObj* s = spec.getSubComObj(i);
    if (!out.empty()) out += ' ';
    out += s->getSubComExtName() + "{";
    std::string body;
    // The exported parameter goes in angle brackets: token lists are joined plainly, without the
    // square brackets Value would add.
    if (const ParamObj* lead = s->exportParamObj(); lead != nullptr) {
      body = "<" + (lead->isTokenList() ? Tokens(lead->getTokenList()) : Value(*lead)) + ">";
    }
    for (int k = 0; k < s->getParamListSize(); ++k) {
      // "; " is placed only between entries, so a subcommand with nothing in it dumps as NAME{}.
      if (!body.empty()) body += "; ";
      body += Dump(*s->getParamObj(k));
    }
    out += body + "}";
  }
  return out;
}

ParseOutcome Parse(const CommandDescriptor& grammar, std::string_view text) {
  CollectingMessageSink sink;
  ParserMessage messages(sink);
  // Setting the command name lets messages say "of command TESTCMD".
  messages.SetCommandName(grammar.getCommandName());
  UniversalParser parser(grammar, messages);
  CommandSpec spec;
  ParseOutcome outcome;
  outcome.fResult = parser.getCommandSpecifications(text, spec);
  // On failure fDump stays empty and only fResult and the messages tell what happened.
  if (outcome.fResult == UniversalParser::kSuccess) outcome.fDump = Dump(spec);
  outcome.fMessages = sink.Entries();
  return outcome;
}

ParseOutcome Parse(std::string_view text) {
  // Built on the first call and then shared by every test that uses this overload.
  static const CommandDescriptor grammar = MakeTestGrammar();
  return Parse(grammar, text);
}

} // namespace parser_test
