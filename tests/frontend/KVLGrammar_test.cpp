// The command's grammar as the front end declares it (KVLGrammar), with
// commands of every subcommand parsed and walked the way the interpreters
// read them: the leading variable specification split into roles, the effect
// list read by operator codes, INITIAL re-read with its own descriptor, root
// names with group sizes, file specifications; the parser's refusals with
// their messages; and the LINK keyword, whose words are the links'
// descriptors' (every one reaches its link, an unknown one is refused).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "KVLParseFixture.h"
#include "frontend/command/KVLEffectListReader.h"
#include "frontend/command/KVLEffectSpec.h"
#include "engine/links/QVRLinkDescriptor.h"
#include "frontend/command/KVLGrammar.h"
#include "host/procedure/output/MessageSink.h"
#include "host/procedure/parser/CommandDescriptor.h"
#include "host/procedure/parser/ParserMessage.h"
#include "host/procedure/parser/ParserStrings.h"
#include "host/procedure/parser/UniversalParser.h"
#include "host/procedure/parser/VarSpecObj.h"
#include "host/procedure/data/VEXA_DataSource.h"

namespace {

// The fixture holds a parser over the declared KORVEL grammar. Its messages go through
// ParserMessage into a collecting sink, and its data source has ten numeric variables. The
// initializer list passes fSink and fGrammar by reference, and members are built in declaration
// order, so fSink must stay above fMessages and fGrammar above fParser.
class KorvelGrammarTest : public ::testing::Test {
 protected:
  KorvelGrammarTest()
      : fMessages(fSink), fGrammar(KVLGrammar::kCommandName, KVLGrammar::kProcedureTitle), fParser(fGrammar, fMessages) {
    // The grammar's subcommands and keywords are declared into fGrammar here, before any test
    // parses with fParser.
    KVLGrammar::Declare(fGrammar);
    fMessages.SetCommandName(KVLGrammar::kCommandName);
    fMessages.SetProcedureTitle(KVLGrammar::kProcedureTitle);
    // The creation order fixes the indexes the tests expect: y 0, a 1, b 2, c 3, x1 4, x2 5, then
    // w, id, events and trials.
    for (const char* n : {"y", "a", "b", "c", "x1", "x2", "w", "id", "events", "trials"}) {
      fData.MakeVariable(n, VEXA_VarType::Numeric);
    }
  }
  // Returns the text of the newest sink entry, or an empty string if there is none; failing
  // ASSERTs stream it to show the parser's complaint.
  std::string LastMessage() const { return fSink.Entries().empty() ? "" : fSink.Entries().back().fText; }

  CollectingMessageSink fSink;
  ParserMessage fMessages;
  CommandDescriptor fGrammar;
  UniversalParser fParser;
  VEXA_DataSource fData;
};

// The effects of a MODEL token list as the MODEL interpreter reads them
// (KVLEffectListReader), each as its variables' names with their depths of
// nesting; a and b are the factors, x1 and x2 the covariates.
std::vector<std::vector<std::pair<std::string, int>>> ReadEffects(const std::vector<TokenInfoObj>& tokens,
                                                                  const VEXA_DataSource& data,
                                                                  ParserMessage& messages) {
  // Indexed by variable index, so names.at(4) is "x1"; it covers indexes 0 to 5 only, and the
  // resolver below never returns anything outside that range.
  const std::vector<std::string> names = {"y", "a", "b", "c", "x1", "x2"};
  KVLEffectListReader reader(
      tokens,
      [&data](const TokenInfoObj& t) -> std::optional<KVLEffectListReader::ModelVariable> {
        // The resolver accepts only indexes 1 to 5 other than 3. Indexes 1 and 2 (a, b) become
        // factors and 4 and 5 (x1, x2) covariates, while y, c and the later variables are refused
        // as model variables.
        const int index = data.FindVarIndex(t.getString());
        if (index < 1 || index > 5 || index == 3) return std::nullopt;
        return KVLEffectListReader::ModelVariable{index, index <= 2};
      },
      messages);
  std::vector<KVLEffectSpec> specs;
  // EXPECT_TRUE records a failed read but still returns whatever effects the reader produced, so
  // the comparison below shows what went wrong.
  EXPECT_TRUE(reader.Read(specs));
  std::vector<std::vector<std::pair<std::string, int>>> effects;
  for (const KVLEffectSpec& spec : specs) {
    effects.emplace_back();
    for (const KVLEffectTerm& term : spec.Terms()) {
      // Each term becomes its variable's name and its nesting depth, read through the names table.
      effects.back().emplace_back(names.at(static_cast<std::size_t>(term.fVarIndex)), term.fNestDepth);
    }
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
  // A return of 0 means the command was accepted; on failure the sink's last message is printed.
  ASSERT_EQ(fParser.getCommandSpecifications(text, spec), 0) << LastMessage();
  // Eight counts each named subcommand occurrence: MODEL, CRITERIA, two EMMEANS, MISSING, PRINT,
  // SAVE and OUTFILE. The leading variable specification is not among them.
  EXPECT_EQ(spec.getNamedSubComCount(), 8);

  // Leading specification into the dependent, factor and covariate roles.
  VarSpecObj dep(fData, fMessages, "the dependent variable");
  VarSpecObj factors(fData, fMessages, "a factor");
  VarSpecObj covariates(fData, fMessages, "a covariate");
  dep.SetAllowQualifiers(true);
  factors.SetAllowQualifiers(true);
  // The leading tokens are split three ways: y becomes the dependent, the BY list the factors and
  // the WITH list the covariates. The parenthesized qualifiers are accepted because of the
  // SetAllowQualifiers calls above.
  ASSERT_TRUE(dep.ValidateRegrVarList(spec.getLeadingSubCom()->exportParamObj()->getTokenList(), factors,
                                      covariates))
      << LastMessage();
  EXPECT_EQ(factors.GetValidVarInd(), (std::vector<int>{1, 2}));
  EXPECT_EQ(covariates.GetValidVarInd(), (std::vector<int>{4, 5}));
  std::vector<VarSpecObj::QualValue> quals;
  // The dependent's qualifiers come back in written order, so entry 1 is REFERENCE=FIRST; the
  // factors' only qualifier, ORDER=DATA, is entry 0.
  ASSERT_TRUE(dep.SplitQualValues(quals));
  EXPECT_EQ(quals.at(1).fValue.getUpperString(), "FIRST");
  ASSERT_TRUE(factors.SplitQualValues(quals));
  EXPECT_EQ(quals.at(0).fValue.getUpperString(), "DATA");

  const SubComObj* model = spec.findSubComObj("MODEL");
  using Effect = std::vector<std::pair<std::string, int>>;
  // "a BY x2" is read as the crossing of a and x2, both at depth 0, and "b(a)" as b at depth 0
  // with a nested at depth 1; x1*x1 keeps both terms.
  EXPECT_EQ(ReadEffects(model->exportParamObj()->getTokenList(), fData, fMessages),
            (std::vector<Effect>{{{"a", 0}},
                                 {{"b", 0}},
                                 {{"a", 0}, {"b", 0}},
                                 {{"x1", 0}},
                                 {{"x1", 0}, {"x1", 0}},
                                 {{"a", 0}, {"x2", 0}},
                                 {{"b", 0}, {"a", 1}}}));
  EXPECT_EQ(model->getParamObj("DISTRIBUTION")->getStringOrLiteral(), "TWEEDIE");
  EXPECT_DOUBLE_EQ(model->getParamObj("DISTRIBUTION")->getQualifier()->getNumberValue(), 1.5);
  EXPECT_DOUBLE_EQ(model->getParamObj("LINK")->getQualifier()->getNumberValue(), -0.5);
  EXPECT_EQ(model->getParamObj("OFFSET")->getTokenList().front().getString(), "w");

  const SubComObj* crit = spec.findSubComObj("CRITERIA");
  EXPECT_EQ(crit->getParamObj("ANALYSISTYPE")->getStringOrLiteral(), "ALL");
  EXPECT_EQ(crit->getParamObj("ANALYSISTYPE")->getQualifier()->getStringOrLiteral(), "LR");
  // MAXIT on the command is found under MAXITERATIONS, so abbreviations are stored under their
  // full keyword.
  EXPECT_EQ(crit->getParamObj("MAXITERATIONS")->getIntegerValue(), 50);
  EXPECT_EQ(crit->getParamObj("METHOD")->getQualifier()->getIntegerValue(), 2);
  EXPECT_EQ(crit->getParamObj("LCONVERGE")->getQualifier()->getStringOrLiteral(), "RELATIVE");
  // HCONVERGE=0 was written without a parenthesized mode, so it has no qualifier at all rather
  // than an empty one.
  EXPECT_EQ(crit->getParamObj("HCONVERGE")->getQualifier(), nullptr);

  // INITIAL is kept as tokens and re-read with its own descriptor.
  std::unique_ptr<ParamObj> values;
  // INITIAL's raw tokens are parsed again with InitialDescriptor, which yields the plain number
  // list 0.1 0.2 and the NEGBIN(1.5) alternative separately.
  ASSERT_EQ(fParser.parseParamTokens(KVLGrammar::InitialDescriptor(), crit->getParamObj("INITIAL")->getTokenList(),
                                     "CRITERIA", values),
            0);
  EXPECT_EQ(values->getNumberList(), (std::vector<double>{0.1, 0.2}));
  EXPECT_DOUBLE_EQ(values->getAlternative("NEGBIN")->getNumberValue(), 1.5);

  // findSubComObjs returns both EMMEANS occurrences. findSubComObj gives the one carrying
  // CONTRAST=SIMPLE(2), the first; the second is bare and has no CONTRAST.
  EXPECT_EQ(spec.findSubComObjs("EMMEANS").size(), 2u);
  const ParamObj* simple = spec.findSubComObj("EMMEANS")->getParamObj("CONTRAST")->getQualifier();
  ASSERT_NE(simple, nullptr);
  EXPECT_EQ(simple->getTokenList().front().getInteger(), 2);

  const SubComObj* print = spec.findSubComObj("PRINT");
  EXPECT_EQ(print->getParamObj("HISTORY")->getIntegerValue(), 2);
  EXPECT_EQ(print->getParamObj("SOLUTION")->getStringOrLiteral(), "EXPONENTIATED");
  // A keyword that was written is present even without a value (LMATRIX), and one that was not
  // written (FIT) is null.
  EXPECT_NE(print->getParamObj("LMATRIX"), nullptr);
  EXPECT_EQ(print->getParamObj("FIT"), nullptr);

  const SubComObj* save = spec.findSubComObj("SAVE");
  // MEANPRED(mp:5) keeps the root name and the group size. COOK has no value, and XBPRED(eta),
  // written without a count, reports -1.
  EXPECT_EQ(save->getParamObj("MEANPRED")->getVarName().str(), "mp");
  EXPECT_EQ(save->getParamObj("MEANPRED")->getRootCount(), 5);
  EXPECT_FALSE(save->getParamObj("COOK")->hasValue());
  EXPECT_EQ(save->getParamObj("XBPRED")->getRootCount(), -1);
  VarSpecObj newVars(fData, fMessages, "a saved variable", "SAVE");
  std::vector<VexaVarName> group;
  // Five names are generated from the root mp, and the last of them is mp_5.
  ASSERT_TRUE(newVars.NewVarNamesByRoot("mp", 5, group, "MEANPRED", "SAVE"));
  EXPECT_EQ(group.back().str(), "mp_5");

  SysFileSpec covb;
  ASSERT_TRUE(spec.findSubComObj("OUTFILE")->getParamObj("COVB")->processSysFileSpec(covb));
  // The document string is upper-cased before comparing, so the test does not depend on the case
  // it is stored in.
  EXPECT_EQ(GetUpperString(covb.GetDocString()), "COV.CSV");
  // An empty sink means that neither the parse nor any of the walks above raised a message.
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
  // The leading tokens are events, OF, trials and then the BY and WITH lists. The events variable
  // is validated alone, and subspan(3) skips events, OF and trials so that only BY a WITH x1
  // reaches ValidateFactAndCovar.
  const std::vector<TokenInfoObj>& lead = spec.getLeadingSubCom()->exportParamObj()->getTokenList();
  ASSERT_GE(lead.size(), 3u);
  EXPECT_TRUE(lead[0].IsVarName());
  EXPECT_EQ(lead[1].getUpperString(), "OF");
  VarSpecObj events(fData, fMessages, "the events variable");
  // The events variable is marked as numeric before it is validated.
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
  EXPECT_EQ(rep->getParamObj("MAXITERATIONS")->getIntegerValue(), 0);
}

// Pairs a refused command with the exact message text expected for it, including its line and
// column.
struct KorvelRefusal {
  const char* fText;
  const char* fMessage;
};

class KorvelRefused : public KorvelGrammarTest, public ::testing::WithParamInterface<KorvelRefusal> {};

// Each refusal must return kSyntaxError and leave exactly one sink entry whose text matches word
// for word.
TEST_P(KorvelRefused, WithTheParsersMessage) {
  CommandSpec spec;
  EXPECT_EQ(fParser.getCommandSpecifications(GetParam().fText, spec), UniversalParser::kSyntaxError);
  ASSERT_EQ(fSink.Entries().size(), 1u);
  EXPECT_EQ(LastMessage(), GetParam().fMessage);
}

// The cases cover ambiguous abbreviations, lower and upper range bounds, an unknown qualifier word
// and a value of the wrong type.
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

// Every link's keyword, written as the grammar wants it, reaches that link in
// the command's record, with a distribution the link goes with.
TEST(KorvelLinkKeywords, EveryKeywordReachesItsLink) {
  using D = QVR::DistributionType;
  // For each link descriptor a command is chosen whose distribution permits the link. The
  // multinomial check comes first, for cumulative links with an ordered y and factor a. Next a
  // link the negative binomial permits but the normal does not gets a count dependent with
  // NEGBIN(0.5), then other links the normal forbids use a binomial dependent; the rest use
  // NORMAL.
  for (const QVR::LinkDescriptor& link : QVR::LinkDescriptors()) {
    const char* command = "KORVEL pos /MODEL";
    std::string dist = "NORMAL";
    if (link.fPermitted.Contains(D::OrdinalMultinomial)) {
      command = "KORVEL y (ORDER=DESCENDING) BY a /MODEL a";
      dist = "MULTINOMIAL";
    } else if (link.fPermitted.Contains(D::NegativeBinomial) && !link.fPermitted.Contains(D::Normal)) {
      command = "KORVEL count /MODEL";
      dist = "NEGBIN(0.5)";
    } else if (!link.fPermitted.Contains(D::Normal)) {
      command = "KORVEL binary (REFERENCE=FIRST) /MODEL";
      dist = "BINOMIAL";
    }
    std::string word(link.fKeyword);
    // Links whose parameter comes from the command get "(0.5)" appended, and the check below
    // confirms that 0.5 reaches GetLinkParam.
    if (link.fParameter == QVR::LinkParameterKind::Command) word += "(0.5)";
    const std::string text = std::string(command) + " DISTRIBUTION=" + dist + " LINK=" + word;
    const kvltest::ParseResult r = kvltest::Parse(text);
    ASSERT_TRUE(r.fbOk) << text << "\n" << kvltest::Describe(r.fvMessages);
    EXPECT_EQ(r.fpSpecs->GetLink(), link.fType) << text;
    // The link must also be marked as given, so it is not later replaced by a default.
    EXPECT_TRUE(r.fpSpecs->IsLinkGiven()) << text;
    if (link.fParameter == QVR::LinkParameterKind::Command) EXPECT_EQ(r.fpSpecs->GetLinkParam(), 0.5) << text;
  }
}

// A word that names no link is refused as the parser refuses any unknown
// value, with the list of the links' keywords; nothing becomes a default link.
TEST(KorvelLinkKeywords, UnknownKeywordIsRefused) {
  // CAUCHIT appears only as part of CUMCAUCHIT, and LO is a prefix of LOG, LOGC and LOGIT; even
  // so, the expected message is the unknown-value one, the same as for FOO.
  for (const char* word : {"FOO", "CAUCHIT", "LO"}) {
    const std::string text = std::string("KORVEL y /MODEL LINK=") + word;
    const kvltest::ParseResult r = kvltest::Parse(text);
    EXPECT_FALSE(r.fbOk) << text;
    // The expected message is produced by calling ParserMessage's UnknownValueWord with the full
    // keyword list. Comparing against the whole message vector also requires that nothing else was
    // reported.
    const kvltest::Message expected = kvltest::Canned([word](ParserMessage& m) {
      m.UnknownValueWord(word, "LINK", "MODEL",
                         "CLOGLOG, IDENTITY, LOG, LOGC, LOGIT, NEGBIN, NLOGLOG, PROBIT, CUMCAUCHIT, CUMCLOGLOG, "
                         "CUMLOGIT, CUMNLOGLOG, CUMPROBIT, ODDSPOWER or POWER",
                         {});
    });
    EXPECT_EQ(r.fvMessages, std::vector<kvltest::Message>{expected}) << kvltest::Describe(r.fvMessages);
  }
}

} // namespace
