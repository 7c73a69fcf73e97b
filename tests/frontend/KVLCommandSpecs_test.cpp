// Accepted commands and the specification record they produce: defaults,
// the completion of distribution and link, criteria, GEE options, effects,
// marginal means, printing, saved variables and files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "KVLParseFixture.h"

namespace kvltest {
namespace {

using D = QVR::DistributionType;
using L = QVR::LinkType;
using P = KVLPrintOption;

// One accepted command and a checker that inspects the record it produces. fHost is
// value-initialised unless the row passes a weight or a host without PMML export.
struct SpecCase {
  const char* fName;
  std::string fCommand;
  // Called only after the parse succeeded with no errors. An ASSERT inside it ends only the
  // checker, not the test.
  std::function<void(const KVLValidSpecs&)> fCheck;
  KVLHostContext fHost{};
};

// Holds no state of its own; each test instance reads everything from its SpecCase parameter.
class CommandSpecs : public ::testing::TestWithParam<SpecCase> {};

TEST_P(CommandSpecs, FillsTheRecord) {
  const SpecCase& c = GetParam();
  const ParseResult r = Parse(c.fCommand, c.fHost);
  // Checked before the record pointer is dereferenced, so a failed parse stops the test here.
  // Warnings are allowed, since several rows use keywords that are only warned about and ignored.
  ASSERT_TRUE(r.fbOk) << c.fCommand << "\n" << Describe(r.fvMessages);
  // The success flag and the error count are checked separately, so a parse that reports an error
  // yet still claims success fails here.
  ASSERT_EQ(r.Count(MessageLevel::Error), 0) << Describe(r.fvMessages);
  // The checker receives the record produced by this parse.
  c.fCheck(*r.fpSpecs);
}

// Copies the term list of one effect so whole effects can be compared with a vector literal.
std::vector<KVLEffectTerm> Terms(const KVLEffectSpec& e) { return e.Terms(); }
// Factor term (flag true) at a nesting depth: b(a) yields F("b"), F("a", 1), and c(b(a)) puts a at
// depth 2.
KVLEffectTerm F(const char* name, int depth = 0) { return KVLEffectTerm{Column(name), true, depth}; }
// Covariate term: flag false and always depth 0, even when the covariate sits outside a nesting
// parenthesis, as x(a) does.
KVLEffectTerm X(const char* name) { return KVLEffectTerm{Column(name), false, 0}; }

// Host whose WEIGHT variable is the named column; the spec check expects it to become the
// frequency weight.
KVLHostContext WeightedBy(const char* name) {
  KVLHostContext h;
  h.fWeightVar = Column(name);
  return h;
}

// Asserts the exact set of print options: every index from 0 to kNOptions-1 is cast to
// KVLPrintOption and must be on only if it is listed. A list therefore names the whole set, and
// any extra default left on fails.
void ExpectPrinted(const KVLValidSpecs& s, std::initializer_list<P> on) {
  for (int i = 0; i < KVLPrintOptions::kNOptions; ++i) {
    const auto o = static_cast<P>(i);
    const bool expected = std::find(on.begin(), on.end(), o) != on.end();
    // The index is streamed because the option value itself is an enum cast from it.
    EXPECT_EQ(s.IsPrint(o), expected) << "print option " << i;
  }
}

// Each row names the fields its command should set, and leaves unchecked the fields it does not
// mention.
const SpecCase kCases[] = {
    {"DefaultsWithoutCriteria", "KORVEL y BY a WITH x /MODEL a x",
     [](const KVLValidSpecs& s) {
       EXPECT_EQ(s.GetDepForm(), QVR::DependentType::Single);
       EXPECT_EQ(s.GetDepIndex(), Column("y"));
       EXPECT_EQ(s.GetFactors(), std::vector<int>{Column("a")});
       EXPECT_EQ(s.GetCovariates(), std::vector<int>{Column("x")});
       // With no CRITERIA subcommand, the iteration defaults are 100 iterations, 5 step-halvings,
       // PCONVERGE 1e-6 absolute, and zero for both HCONVERGE and LCONVERGE.
       EXPECT_EQ(s.GetMaxIter(), 100);
       EXPECT_EQ(s.GetMaxStepHalving(), 5);
       EXPECT_EQ(s.GetPConv(), 1e-6);
       EXPECT_EQ(s.GetPConvType(), QVR::ConvergenceType::Absolute);
       EXPECT_EQ(s.GetHConv(), 0.0);
       EXPECT_EQ(s.GetLConv(), 0.0);
       EXPECT_EQ(s.GetCILevel(), 95.0);
       EXPECT_EQ(s.GetAnalysisType(), QVR::AnalysisType::TypeIII);
       EXPECT_EQ(s.GetChiSquareType(), QVR::ChiSquareType::Wald);
       EXPECT_EQ(s.GetOptimMethod(), QVR::OptimizationMethod::Hybrid);
       EXPECT_EQ(s.GetFisherIters(), 1);
       EXPECT_EQ(s.GetSingularTol(), 1e-12);
       EXPECT_EQ(s.GetCheckSepIter(), 20);
       // An untyped distribution completes to normal with the identity link and an MLE scale.
       EXPECT_EQ(s.GetDist(), D::Normal);
       EXPECT_EQ(s.GetLink(), L::Identity);
       EXPECT_EQ(s.GetScaleType(), QVR::ScaleType::MLE);
       EXPECT_TRUE(s.UseIntercept());
       EXPECT_FALSE(s.IsRepeated());
       EXPECT_EQ(s.GetNNewVars(), 0);
       // These six options are the default print set when PRINT is absent.
       ExpectPrinted(s, {P::CPS, P::Fit, P::ModelInfo, P::Solution, P::Summary, P::Descriptives});
     }},
    {"PrintDefaultsForMultinomialGEE", "KORVEL y BY a /MODEL a DISTRIBUTION=MULTINOMIAL /REPEATED SUBJECT=id",
     [](const KVLValidSpecs& s) {
       // For a multinomial GEE, Fit leaves the default set, matching the warning raised when FIT
       // is asked alone. The link completes to cumulative logit, with no intercept and a fixed
       // scale.
       ExpectPrinted(s, {P::CPS, P::ModelInfo, P::Solution, P::Summary, P::Descriptives});
       EXPECT_EQ(s.GetLink(), L::CumLogit);
       EXPECT_FALSE(s.UseIntercept());
       EXPECT_EQ(s.GetScaleType(), QVR::ScaleType::Fixed);
     }},
    {"PoissonScaleFixed", "KORVEL count BY a /MODEL a DISTRIBUTION=POISSON",
     [](const KVLValidSpecs& s) {
       // Poisson completes to the log link and a scale fixed at 1.0, yet IsScaleGiven stays false
       // because no SCALE was typed.
       EXPECT_EQ(s.GetLink(), L::Log);
       EXPECT_EQ(s.GetScaleType(), QVR::ScaleType::Fixed);
       EXPECT_EQ(s.GetScaleValue(), 1.0);
       EXPECT_FALSE(s.IsScaleGiven());
     }},
    {"GammaScaleMLEAndInverseLink", "KORVEL pos BY a /MODEL a DISTRIBUTION=GAMMA",
     [](const KVLValidSpecs& s) {
       EXPECT_EQ(s.GetScaleType(), QVR::ScaleType::MLE);
       // Gamma completes to the power link with parameter -1.0. The next rows expect -2.0 for
       // IGAUSS and -0.5 for TWEEDIE(1.5).
       EXPECT_EQ(s.GetLink(), L::Power);
       EXPECT_EQ(s.GetLinkParam(), -1.0);
     }},
    {"InverseGaussianLink", "KORVEL pos /MODEL DISTRIBUTION=IGAUSS",
     [](const KVLValidSpecs& s) {
       EXPECT_EQ(s.GetLink(), L::Power);
       EXPECT_EQ(s.GetLinkParam(), -2.0);
     }},
    {"TweedieLink", "KORVEL pos /MODEL DISTRIBUTION=TWEEDIE(1.5)",
     [](const KVLValidSpecs& s) {
       EXPECT_EQ(s.GetDist(), D::Tweedie);
       EXPECT_EQ(s.GetTweedieParam(), 1.5);
       EXPECT_EQ(s.GetLink(), L::Power);
       EXPECT_EQ(s.GetLinkParam(), -0.5);
       EXPECT_EQ(s.GetScaleType(), QVR::ScaleType::MLE);
     }},
    {"ScaleValueGiven", "KORVEL count /MODEL DISTRIBUTION=POISSON /CRITERIA SCALE=2.5",
     [](const KVLValidSpecs& s) {
       // A typed SCALE number keeps the type Fixed but stores the value and marks it as given,
       // unlike the Poisson default above.
       EXPECT_EQ(s.GetScaleType(), QVR::ScaleType::Fixed);
       EXPECT_EQ(s.GetScaleValue(), 2.5);
       EXPECT_TRUE(s.IsScaleGiven());
     }},
    {"ScalePearson", "KORVEL count /MODEL DISTRIBUTION=POISSON /CRITERIA SCALE=PEARSON",
     [](const KVLValidSpecs& s) { EXPECT_EQ(s.GetScaleType(), QVR::ScaleType::Pearson); }},
    {"FisherWithoutValueTakesMaxIterPlusOne", "KORVEL pos /MODEL DISTRIBUTION=GAMMA /CRITERIA METHOD=FISHER MAXITERATIONS=50",
     [](const KVLValidSpecs& s) {
       // METHOD=FISHER with no count keeps the Fisher method and sets the Fisher steps to
       // MAXITERATIONS plus one: 50 gives 51.
       EXPECT_EQ(s.GetMaxIter(), 50);
       EXPECT_EQ(s.GetOptimMethod(), QVR::OptimizationMethod::Fisher);
       EXPECT_EQ(s.GetFisherIters(), 51);
     }},
    {"FisherStepsGiven", "KORVEL pos /MODEL DISTRIBUTION=GAMMA /CRITERIA METHOD=FISHER(3)",
     [](const KVLValidSpecs& s) {
       // With a count, FISHER(3) becomes the Hybrid method with 3 Fisher steps.
       EXPECT_EQ(s.GetOptimMethod(), QVR::OptimizationMethod::Hybrid);
       EXPECT_EQ(s.GetFisherIters(), 3);
     }},
    {"Newton", "KORVEL pos /MODEL DISTRIBUTION=GAMMA /CRITERIA METHOD=NEWTON",
     [](const KVLValidSpecs& s) { EXPECT_EQ(s.GetOptimMethod(), QVR::OptimizationMethod::NewtonRaphson); }},
    {"ClosedFormIgnoresIterationCriteria",
     "KORVEL y BY a /MODEL a /CRITERIA MAXITERATIONS=10 METHOD=NEWTON PCONVERGE=0 CHECKSEP=3 MAXSTEPHALVING=2",
     [](const KVLValidSpecs& s) {
       // For normal with identity, each iteration criterion keeps its default, although
       // MAXITERATIONS, METHOD, PCONVERGE, CHECKSEP and MAXSTEPHALVING were all given.
       EXPECT_EQ(s.GetMaxIter(), 100);
       EXPECT_EQ(s.GetOptimMethod(), QVR::OptimizationMethod::Hybrid);
       EXPECT_EQ(s.GetPConv(), 1e-6);
       EXPECT_EQ(s.GetCheckSepIter(), 20);
       EXPECT_EQ(s.GetMaxStepHalving(), 5);
     }},
    {"ClosedFormGEEZeroIterations", "KORVEL y BY a /MODEL a /CRITERIA MAXITERATIONS=0 /REPEATED SUBJECT=id",
     [](const KVLValidSpecs& s) { EXPECT_EQ(s.GetMaxIter(), 0); }},
    {"ClosedFormNumberListNotStored", "KORVEL y BY a /MODEL a /CRITERIA INITIAL=1 2",
     [](const KVLValidSpecs& s) { EXPECT_TRUE(s.GetInitValues().empty()); }},
    {"LConvergeAloneIsEnough", "KORVEL pos /MODEL DISTRIBUTION=GAMMA /CRITERIA LCONVERGE=0.001 PCONVERGE=0",
     [](const KVLValidSpecs& s) {
       // LCONVERGE=0.001 alone satisfies the non-zero convergence rule. It is copied to the test
       // criterion, and its type counts as not given because none was written in parentheses.
       EXPECT_EQ(s.GetLConv(), 0.001);
       EXPECT_TRUE(s.IsLConvGiven());
       EXPECT_FALSE(s.IsLConvTypeGiven());
       EXPECT_EQ(s.GetPConv(), 0.0);
       EXPECT_EQ(s.GetTestConv(), 0.001);
     }},
    {"ConvergenceKinds",
     "KORVEL pos /MODEL DISTRIBUTION=GAMMA /CRITERIA HCONVERGE=1E-3(RELATIVE) LCONVERGE=1E-4(RELATIVE) "
     "PCONVERGE=1E-5(ABSOLUTE)",
     [](const KVLValidSpecs& s) {
       // A parenthesised RELATIVE or ABSOLUTE sets each criterion's type. The LCONVERGE pair is
       // carried into the test criterion: relative, 1e-4.
       EXPECT_EQ(s.GetHConv(), 1e-3);
       EXPECT_EQ(s.GetHConvType(), QVR::ConvergenceType::Relative);
       EXPECT_EQ(s.GetLConvType(), QVR::ConvergenceType::Relative);
       EXPECT_TRUE(s.IsLConvTypeGiven());
       EXPECT_EQ(s.GetTestConvType(), QVR::ConvergenceType::Relative);
       EXPECT_EQ(s.GetTestConv(), 1e-4);
       EXPECT_EQ(s.GetPConv(), 1e-5);
       EXPECT_EQ(s.GetPConvType(), QVR::ConvergenceType::Absolute);
     }},
    {"OtherCriteria",
     "KORVEL pos /MODEL DISTRIBUTION=GAMMA /CRITERIA ANALYSISTYPE=ALL(LR) CILEVEL=90 CITYPE=PROFILE(1E-5) "
     "COVB=ROBUST LIKELIHOOD=KERNEL SINGULAR=1E-10 CHECKSEP=0 MAXSTEPHALVING=3",
     [](const KVLValidSpecs& s) {
       // ALL maps to Both and the (LR) suffix to the likelihood-ratio chi-square. PROFILE(1E-5)
       // stores its tolerance.
       EXPECT_EQ(s.GetAnalysisType(), QVR::AnalysisType::Both);
       EXPECT_EQ(s.GetChiSquareType(), QVR::ChiSquareType::LikelihoodRatio);
       EXPECT_EQ(s.GetCILevel(), 90.0);
       EXPECT_EQ(s.GetCIType(), QVR::CIType::Profile);
       EXPECT_EQ(s.GetProfileTol(), 1e-5);
       EXPECT_EQ(s.GetCovEstimator(), QVR::CovEstimatorType::Robust);
       EXPECT_EQ(s.GetLLFuncType(), QVR::LogLikeType::Kernel);
       EXPECT_EQ(s.GetSingularTol(), 1e-10);
       EXPECT_EQ(s.GetCheckSepIter(), 0);
       EXPECT_EQ(s.GetMaxStepHalving(), 3);
     }},
    {"AnalysisTypeOneWald", "KORVEL y /CRITERIA ANALYSISTYPE=1(WALD) CITYPE=PROFILE",
     [](const KVLValidSpecs& s) {
       // ANALYSISTYPE=1 maps to TypeI. PROFILE without a tolerance takes 1e-4.
       EXPECT_EQ(s.GetAnalysisType(), QVR::AnalysisType::TypeI);
       EXPECT_EQ(s.GetChiSquareType(), QVR::ChiSquareType::Wald);
       EXPECT_EQ(s.GetProfileTol(), 1e-4);
     }},
    {"CriteriaCovbIgnoredWithRepeated", "KORVEL y BY a /MODEL a /CRITERIA COVB=ROBUST /REPEATED SUBJECT=id",
     [](const KVLValidSpecs& s) { EXPECT_EQ(s.GetCovEstimator(), QVR::CovEstimatorType::Model); }},
    {"InitialListWithEstimatedK",
     "KORVEL count BY a /MODEL a DISTRIBUTION=NEGBIN(MLE) /CRITERIA INITIAL=0.5, 1 -2 NEGBIN(0.25)",
     [](const KVLValidSpecs& s) {
       // Commas and spaces both separate INITIAL numbers, so "0.5, 1 -2" gives three values.
       // NEGBIN(0.25) becomes the start for the estimated ancillary parameter instead of joining
       // the list.
       EXPECT_EQ(s.GetDistParamType(), QVR::DistParamType::MLE);
       EXPECT_EQ(s.GetInitValues(), (std::vector<double>{0.5, 1.0, -2.0}));
       EXPECT_EQ(s.GetInitDistParam(), 0.25);
     }},
    {"InitialListDefaultK", "KORVEL count /MODEL DISTRIBUTION=NEGBIN(MLE) /CRITERIA INITIAL=1",
     [](const KVLValidSpecs& s) { EXPECT_EQ(s.GetInitDistParam(), 1.0); }},
    {"InitialListFixedKHasNoStart", "KORVEL count /MODEL DISTRIBUTION=NEGBIN(2) /CRITERIA INITIAL=1 NEGBIN(3)",
     [](const KVLValidSpecs& s) {
       // With k fixed at 2, the NEGBIN(3) start is not kept, so the initial parameter is the
       // missing value.
       EXPECT_EQ(s.GetNegBinParam(), 2.0);
       EXPECT_TRUE(MCMV::IsMissing(s.GetInitDistParam()));
     }},
    {"InitialFileReadByRepeated", "KORVEL count /MODEL DISTRIBUTION=POISSON /CRITERIA INITIAL='start.csv' "
                                  "/REPEATED SUBJECT=id",
     [](const KVLValidSpecs& s) {
       // A quoted INITIAL file is kept for a Poisson model when REPEATED is present.
       ASSERT_TRUE(s.GetInitFile().has_value());
       EXPECT_EQ(s.GetInitFile()->GetDocString(), "start.csv");
     }},
    {"EventsTrialsDefaults", "KORVEL ev OF nt BY a /MODEL a",
     [](const KVLValidSpecs& s) {
       // The form "ev OF nt" with a trials variable selects the EventsTrials form, which completes
       // to binomial, logit and a fixed scale.
       EXPECT_EQ(s.GetDepForm(), QVR::DependentType::EventsTrials);
       EXPECT_EQ(s.GetEventsIndex(), Column("ev"));
       EXPECT_EQ(s.GetTrialsIndex(), Column("nt"));
       EXPECT_EQ(s.GetDist(), D::Binomial);
       EXPECT_EQ(s.GetLink(), L::Logit);
       EXPECT_EQ(s.GetScaleType(), QVR::ScaleType::Fixed);
     }},
    {"EventsFixedTrials", "KORVEL ev OF 10 WITH x /MODEL x DISTRIBUTION=BINOMIAL LINK=PROBIT",
     [](const KVLValidSpecs& s) {
       // A number after OF gives the constant-trials form with that count.
       EXPECT_EQ(s.GetDepForm(), QVR::DependentType::EventsConstTrials);
       EXPECT_EQ(s.GetFixedTrials(), 10);
       EXPECT_EQ(s.GetLink(), L::Probit);
     }},
    {"NegBinDefaults", "KORVEL count /MODEL DISTRIBUTION=NEGBIN LINK=NEGBIN",
     [](const KVLValidSpecs& s) {
       // NEGBIN without a value fixes k at 1.0. The NEGBIN link is then accepted, whereas the
       // message tests refuse it for NEGBIN(0).
       EXPECT_EQ(s.GetDist(), D::NegativeBinomial);
       EXPECT_EQ(s.GetDistParamType(), QVR::DistParamType::Fixed);
       EXPECT_EQ(s.GetNegBinParam(), 1.0);
       EXPECT_EQ(s.GetLink(), L::NegativeBinomial);
     }},
    {"NegBinZeroDefaultLink", "KORVEL count /MODEL DISTRIBUTION=NEGBIN(0)",
     [](const KVLValidSpecs& s) {
       // With k=0 and no LINK given, the link completes to log.
       EXPECT_EQ(s.GetNegBinParam(), 0.0);
       EXPECT_EQ(s.GetLink(), L::Log);
     }},
    {"PowerLinkBelowResolutionIsZero", "KORVEL pos /MODEL DISTRIBUTION=GAMMA LINK=POWER(1E-17)",
     [](const KVLValidSpecs& s) {
       // A power of 1e-17 is stored as exactly +0.0, with its sign bit clear; the next row stores
       // ODDSPOWER(-1E-17) as 0.0 as well.
       EXPECT_EQ(s.GetLink(), L::Power);
       EXPECT_EQ(s.GetLinkParam(), 0.0);
       EXPECT_FALSE(std::signbit(s.GetLinkParam()));
     }},
    {"OddsPowerNegativeTiny", "KORVEL binary /MODEL DISTRIBUTION=BINOMIAL LINK=ODDSPOWER(-1E-17)",
     [](const KVLValidSpecs& s) {
       EXPECT_EQ(s.GetLink(), L::OddsPower);
       EXPECT_EQ(s.GetLinkParam(), 0.0);
     }},
    {"PowerLinkKept", "KORVEL pos /MODEL DISTRIBUTION=GAMMA LINK=POWER(0.5)",
     [](const KVLValidSpecs& s) { EXPECT_EQ(s.GetLinkParam(), 0.5); }},
    {"NestedAndCrossedEffects", "KORVEL y BY a b c WITH x z /MODEL a b(a) x*x a BY x c(a*b) x(a) z",
     [](const KVLValidSpecs& s) {
       // Effects keep the command order. "a BY x" reads as a*x. c(a*b) places both a and b at
       // depth 1. x*x is accepted because only repeated factors are refused.
       const auto& e = s.GetModelEffects();
       ASSERT_EQ(e.size(), 7u);
       EXPECT_EQ(Terms(e[0]), (std::vector<KVLEffectTerm>{F("a")}));
       EXPECT_EQ(Terms(e[1]), (std::vector<KVLEffectTerm>{F("b"), F("a", 1)}));
       EXPECT_EQ(Terms(e[2]), (std::vector<KVLEffectTerm>{X("x"), X("x")}));
       EXPECT_EQ(Terms(e[3]), (std::vector<KVLEffectTerm>{F("a"), X("x")}));
       EXPECT_EQ(Terms(e[4]), (std::vector<KVLEffectTerm>{F("c"), F("a", 1), F("b", 1)}));
       EXPECT_EQ(Terms(e[5]), (std::vector<KVLEffectTerm>{X("x"), F("a", 1)}));
       EXPECT_EQ(Terms(e[6]), (std::vector<KVLEffectTerm>{X("z")}));
     }},
    {"DoubleNesting", "KORVEL y BY a b c /MODEL c(b(a))",
     [](const KVLValidSpecs& s) {
       // Each enclosing parenthesis adds one level of depth.
       ASSERT_EQ(s.GetModelEffects().size(), 1u);
       EXPECT_EQ(Terms(s.GetModelEffects()[0]), (std::vector<KVLEffectTerm>{F("c"), F("b", 1), F("a", 2)}));
     }},
    {"DuplicatesKeptOnce", "KORVEL y BY a b /MODEL a b a b*a a*b",
     [](const KVLValidSpecs& s) {
       // a, b and a*b repeat earlier effects and are dropped; the kept interaction retains its
       // first-seen order, b then a.
       const auto& e = s.GetModelEffects();
       ASSERT_EQ(e.size(), 3u);
       EXPECT_EQ(Terms(e[2]), (std::vector<KVLEffectTerm>{F("b"), F("a")}));
     }},
    {"InterceptOnlyAndEmpty", "KORVEL y BY a /MODEL INTERCEPT=NO",
     [](const KVLValidSpecs& s) {
       // INTERCEPT=NO with no effects leaves an empty model.
       EXPECT_TRUE(s.GetModelEffects().empty());
       EXPECT_TRUE(s.IsEmptyModel());
     }},
    {"OffsetVariableAndScaleWeight", "KORVEL y BY a /MODEL a OFFSET=off SCALEWEIGHT=sw",
     [](const KVLValidSpecs& s) {
       // A variable name after OFFSET sets the Variable type and stores its column; SCALEWEIGHT
       // stores its own column.
       EXPECT_EQ(s.GetOffsetType(), QVR::OffsetType::Variable);
       EXPECT_EQ(s.GetOffsetIndex(), Column("off"));
       EXPECT_EQ(s.GetScaleWeightIndex(), Column("sw"));
     }},
    {"OffsetValue", "KORVEL y /MODEL OFFSET=-2.5",
     [](const KVLValidSpecs& s) {
       // A number after OFFSET, negative here, sets the Value type instead.
       EXPECT_EQ(s.GetOffsetType(), QVR::OffsetType::Value);
       EXPECT_EQ(s.GetOffsetValue(), -2.5);
     }},
    {"WeightBecomesFrequencyWeight", "KORVEL y BY a /MODEL a",
     [](const KVLValidSpecs& s) { EXPECT_EQ(s.GetFreqWeightIndex(), Column("w")); },
     WeightedBy("w")},
    {"DependentQualifiers", "KORVEL binary (ORDER=DESCENDING REFERENCE=FIRST) BY a (ORDER=DATA) /MODEL a "
                            "DISTRIBUTION=BINOMIAL",
     [](const KVLValidSpecs& s) {
       // REFERENCE=FIRST clears IsRefHighValue without setting a reference value. ORDER=DATA on a
       // factor is accepted here because the host has no split variables.
       EXPECT_EQ(s.GetDepCatOrder(), KVLCategoryOrder::Descending);
       EXPECT_FALSE(s.IsRefHighValue());
       EXPECT_FALSE(s.GetRefValue().fbSet);
       EXPECT_EQ(s.GetFactorCatOrder(), KVLCategoryOrder::Data);
     }},
    {"ReferenceValueOfStringDependent", "KORVEL yshort (REFERENCE='no') /MODEL DISTRIBUTION=BINOMIAL",
     [](const KVLValidSpecs& s) {
       // A quoted reference value is stored both as a string value and as its text without quotes.
       // IsRefHighValue stays true.
       ASSERT_TRUE(s.GetRefValue().fbSet);
       EXPECT_EQ(s.GetRefValue().fValue, OBS::String("no"));
       EXPECT_EQ(s.GetRefValue().fText, "no");
       EXPECT_TRUE(s.IsRefHighValue());
     }},
    {"ReferenceValueNumeric", "KORVEL binary (REF=0) /MODEL DISTRIBUTION=BINOMIAL",
     [](const KVLValidSpecs& s) {
       // REF is accepted for REFERENCE, and an unquoted 0 becomes a numeric value.
       ASSERT_TRUE(s.GetRefValue().fbSet);
       EXPECT_EQ(s.GetRefValue().fValue, OBS::Numeric(0.0));
     }},
    {"Repeated",
     "KORVEL y BY a /MODEL a /REPEATED SUBJECT=id WITHINSUBJECT=time CORRTYPE=MDEPENDENT(2) ADJUSTCORR=NO "
     "COVB=MODEL HCONVERGE=1E-3 PCONVERGE=0 MAXITERATIONS=50 UPDATECORR=5",
     [](const KVLValidSpecs& s) {
       // Every REPEATED option reaches its GEE field. Sorting stays on because SORT was not given.
       EXPECT_TRUE(s.IsRepeated());
       EXPECT_EQ(s.GetSubjects(), std::vector<int>{Column("id")});
       EXPECT_EQ(s.GetWithinSubjects(), std::vector<int>{Column("time")});
       EXPECT_EQ(s.GetWorkCorrType(), QVR::WorkCorrType::MDependent);
       EXPECT_EQ(s.GetMDependent(), 2);
       EXPECT_FALSE(s.IsAdjustCorr());
       EXPECT_EQ(s.GetGEECovEstimator(), QVR::CovEstimatorType::Model);
       EXPECT_EQ(s.GetGEEHConv(), 1e-3);
       EXPECT_EQ(s.GetGEEPConv(), 0.0);
       EXPECT_EQ(s.GetGEEMaxIter(), 50);
       EXPECT_EQ(s.GetCorrUpdateIter(), 5);
       EXPECT_TRUE(s.IsSortCases());
     }},
    {"RepeatedCorrelationForms", "KORVEL y /REPEATED SUBJECT=id CORRTYPE=FIXED(0.5, 0.25 1) PCONVERGE=1E-5(RELATIVE)",
     [](const KVLValidSpecs& s) {
       // FIXED takes a list with mixed separators. The GEE covariance defaults to Robust when COVB
       // is not given.
       EXPECT_EQ(s.GetWorkCorrType(), QVR::WorkCorrType::Fixed);
       EXPECT_EQ(s.GetFixedCorr(), (std::vector<double>{0.5, 0.25, 1.0}));
       EXPECT_EQ(s.GetGEEPConvType(), QVR::ConvergenceType::Relative);
       EXPECT_EQ(s.GetGEECovEstimator(), QVR::CovEstimatorType::Robust);
     }},
    {"RepeatedAR1", "KORVEL y /REPEATED SUBJECT=id CORRTYPE=AR(1)",
     [](const KVLValidSpecs& s) { EXPECT_EQ(s.GetWorkCorrType(), QVR::WorkCorrType::AR1); }},
    {"RepeatedUnsortedDropsWithinSubject", "KORVEL y /REPEATED SUBJECT=id SORT=NO WITHINSUBJECT=time",
     [](const KVLValidSpecs& s) {
       // SORT=NO discards WITHINSUBJECT, the case that raises the warning in the message tests.
       EXPECT_FALSE(s.IsSortCases());
       EXPECT_TRUE(s.GetWithinSubjects().empty());
     }},
    {"UpdateCorrEqualToLimit", "KORVEL y /REPEATED SUBJECT=id MAXITERATIONS=7 UPDATECORR=7",
     [](const KVLValidSpecs& s) { EXPECT_EQ(s.GetCorrUpdateIter(), 7); }},
    {"Emmeans",
     "KORVEL y BY a b WITH x z /MODEL a b x z /EMMEANS TABLES=a*b CONTROL=x(MEAN) z(2.5) COMPARE=a "
     "CONTRAST=SIMPLE(2) PADJUST=SIDAK SCALE=TRANSFORMED /EMMEANS /EMMEANS TABLES=b COMPARE=b "
     "CONTRAST=POLYNOMIAL(1 2 4)",
     [](const KVLValidSpecs& s) {
       // Each EMMEANS subcommand adds an entry, including a bare /EMMEANS with empty tables. A*b
       // lists both factors, CONTROL x(MEAN) stores the missing value, and PADJUST defaults to
       // LSD.
       const auto& e = s.GetEmmeans();
       ASSERT_EQ(e.size(), 3u);
       EXPECT_EQ(e[0].fvTables, (std::vector<int>{Column("a"), Column("b")}));
       ASSERT_EQ(e[0].fvControl.size(), 2u);
       EXPECT_TRUE(MCMV::IsMissing(e[0].fvControl[0].second));
       EXPECT_EQ(e[0].fvControl[1], (std::pair<int, double>{Column("z"), 2.5}));
       EXPECT_EQ(e[0].fvCompare, std::vector<int>{Column("a")});
       EXPECT_EQ(e[0].fContrast, QVR::ContrastType::Simple);
       EXPECT_EQ(e[0].fSimpleRef.fValue, OBS::Numeric(2.0));
       EXPECT_EQ(e[0].fPAdjust, QVR::PAdjustType::Sidak);
       EXPECT_EQ(e[0].fScale, QVR::EmmeansScale::Transformed);
       EXPECT_TRUE(e[1].fvTables.empty());
       EXPECT_EQ(e[2].fContrast, QVR::ContrastType::Polynomial);
       EXPECT_EQ(e[2].fvMetric, (std::vector<double>{1.0, 2.0, 4.0}));
       EXPECT_EQ(e[2].fPAdjust, QVR::PAdjustType::LSD);
     }},
    {"EmmeansComparePairwiseByDefault", "KORVEL y BY s /MODEL s /EMMEANS TABLES=s COMPARE=s",
     [](const KVLValidSpecs& s) {
       // COMPARE without CONTRAST gives pairwise comparisons and no simple reference.
       ASSERT_EQ(s.GetEmmeans().size(), 1u);
       EXPECT_EQ(s.GetEmmeans()[0].fContrast, QVR::ContrastType::Pairwise);
       EXPECT_FALSE(s.GetEmmeans()[0].fSimpleRef.fbSet);
     }},
    {"MissingInclude", "KORVEL y BY a /MODEL a /MISSING CLASSMISSING=INCLUDE",
     [](const KVLValidSpecs& s) { EXPECT_TRUE(s.IsIncludeUserMissing()); }},
    {"PrintKeywords",
     "KORVEL pos BY a /MODEL a DISTRIBUTION=GAMMA /CRITERIA SCALE=DEVIANCE /PRINT HISTORY(5) SOLUTION(EXPONENTIATED) "
     "LAGRANGE WORKINGCORR GEF LMATRIX CORB",
     [](const KVLValidSpecs& s) {
       // A PRINT list replaces the defaults. WORKINGCORR does not turn on without REPEATED, while
       // HISTORY(5) sets a frequency of 5.
       ExpectPrinted(s, {P::History, P::Solution, P::Lagrange, P::GEF, P::LMatrix, P::CorB});
       EXPECT_EQ(s.GetHistoryFreq(), 5);
       EXPECT_TRUE(s.IsExponentiated());
     }},
    {"PrintLagrangeFixedNegBin", "KORVEL count /MODEL DISTRIBUTION=NEGBIN(0) /PRINT LAGRANGE WORKINGCORR HISTORY",
     [](const KVLValidSpecs& s) {
       // HISTORY with no count prints every iteration (frequency 1). LAGRANGE is kept for a
       // fixed-k NEGBIN(0), unlike the Poisson case that is warned about.
       ExpectPrinted(s, {P::Lagrange, P::History});
       EXPECT_EQ(s.GetHistoryFreq(), 1);
     }},
    {"PrintWorkingCorrWithRepeated", "KORVEL y /REPEATED SUBJECT=id /PRINT WORKINGCORR FIT",
     [](const KVLValidSpecs& s) { ExpectPrinted(s, {P::WorkingCorr, P::Fit}); }},
    {"PrintNoneWithEmmeans", "KORVEL y BY a /MODEL a /EMMEANS TABLES=a /PRINT NONE",
     [](const KVLValidSpecs& s) { ExpectPrinted(s, {P::None}); }},
    {"SaveNonMultinomial", "KORVEL binary BY a /MODEL a DISTRIBUTION=BINOMIAL /SAVE XBPRED(eta) MEANPRED PREDVAL COOK",
     [](const KVLValidSpecs& s) {
       // An unnamed keyword takes its default root. For a non-multinomial model each entry is one
       // variable with no suffix, so four keywords add four variables.
       EXPECT_EQ(s.GetSaveEntry(KVLSaveKeyword::XBPred).fName, "eta");
       EXPECT_EQ(s.GetSaveEntry(KVLSaveKeyword::XBPred).fGroupSize, 1);
       EXPECT_FALSE(s.GetSaveEntry(KVLSaveKeyword::XBPred).fbSuffixAllowed);
       EXPECT_EQ(s.GetSaveEntry(KVLSaveKeyword::MeanPred).fName, "MeanPredicted");
       EXPECT_EQ(s.GetSaveEntry(KVLSaveKeyword::PredVal).fName, "PredictedValue");
       EXPECT_EQ(s.GetSaveEntry(KVLSaveKeyword::Cook).fName, "CooksDistance");
       EXPECT_FALSE(s.GetSaveEntry(KVLSaveKeyword::Leverage).IsRequested());
       EXPECT_EQ(s.GetNNewVars(), 4);
     }},
    {"SaveMultinomialGroups", "KORVEL ystr /MODEL DISTRIBUTION=MULTINOMIAL /SAVE MEANPRED CIMEANPREDL(low:3) PREDVAL",
     [](const KVLValidSpecs& s) {
       // For a multinomial model, MEANPRED takes the cumulative default root, suffixes and a
       // default group of 25; "low:3" names both the root and the size.
       const KVLSaveEntry& mean = s.GetSaveEntry(KVLSaveKeyword::MeanPred);
       EXPECT_EQ(mean.fName, "CumMeanPredicted");
       EXPECT_TRUE(mean.fbSuffixAllowed);
       EXPECT_EQ(mean.fGroupSize, 25);
       const KVLSaveEntry& low = s.GetSaveEntry(KVLSaveKeyword::CIMeanPredL);
       EXPECT_EQ(low.fName, "low");
       EXPECT_EQ(low.fGroupSize, 3);
       // The predicted category of a 20-byte string takes three 8-byte slots.
       EXPECT_EQ(s.GetNNewVars(), 25 + 3 + 3);
     }},
    {"SaveIgnoredKeywordsCountNothing", "KORVEL count /MODEL DISTRIBUTION=POISSON /REPEATED SUBJECT=id "
                                        "/SAVE PREDVAL LEVERAGE RESID",
     [](const KVLValidSpecs& s) {
       // Keywords that are ignored, PREDVAL for Poisson and LEVERAGE with REPEATED, are not
       // requested and add no variable, so only RESID counts.
       EXPECT_FALSE(s.GetSaveEntry(KVLSaveKeyword::PredVal).IsRequested());
       EXPECT_FALSE(s.GetSaveEntry(KVLSaveKeyword::Leverage).IsRequested());
       EXPECT_TRUE(s.GetSaveEntry(KVLSaveKeyword::Resid).IsRequested());
       EXPECT_EQ(s.GetNNewVars(), 1);
     }},
    {"Outfiles", "KORVEL y BY a /MODEL a /OUTFILE CORB=corrset MODEL='model.xml'",
     [](const KVLValidSpecs& s) {
       // An unquoted CORB name is kept as a dataset. MODEL is stored as a plain string, and COVB
       // and PARAMETER stay unset.
       ASSERT_TRUE(s.GetOutfileCorB().has_value());
       EXPECT_TRUE(s.GetOutfileCorB()->fbIsDataSet);
       EXPECT_EQ(s.GetOutfileCorB()->GetDocString(), "corrset");
       EXPECT_FALSE(s.GetOutfileCovB().has_value());
       EXPECT_EQ(s.GetOutfileModel(), "model.xml");
       EXPECT_TRUE(s.GetOutfileParameter().empty());
     }},
    {"OutfileModelRefused", "KORVEL y BY a /MODEL a /OUTFILE PARAMETER='p.xml'",
     [](const KVLValidSpecs& s) { EXPECT_TRUE(s.GetOutfileParameter().empty()); }, KVLHostContext{{}, -1, false}},
    {"InitialFileAndDifferentOutfile", "KORVEL pos /MODEL DISTRIBUTION=GAMMA /CRITERIA INITIAL='in.csv' "
                                       "/OUTFILE COVB='out.csv'",
     [](const KVLValidSpecs& s) {
       // Distinct INITIAL and OUTFILE COVB names are both kept; the message tests refuse names
       // that differ only in case.
       ASSERT_TRUE(s.GetInitFile().has_value());
       EXPECT_EQ(s.GetInitFile()->GetDocString(), "in.csv");
       ASSERT_TRUE(s.GetOutfileCovB().has_value());
       EXPECT_EQ(s.GetOutfileCovB()->GetDocString(), "out.csv");
     }},
    {"AbbreviatedKeywords", "KORVEL count BY a /MOD a DIST=POIS /CRIT MAXIT=30 /PRIN SUMM",
     [](const KVLValidSpecs& s) {
       // Abbreviated subcommands, keywords and values each resolve to the full form: MOD, DIST,
       // POIS, CRIT, MAXIT, PRIN and SUMM.
       EXPECT_EQ(s.GetDist(), D::Poisson);
       EXPECT_EQ(s.GetMaxIter(), 30);
       ExpectPrinted(s, {P::Summary});
     }},
};

// Supplies the test-name suffix from fName, so each name must be unique and valid for gtest.
std::string CaseName(const ::testing::TestParamInfo<SpecCase>& info) { return info.param.fName; }

INSTANTIATE_TEST_SUITE_P(Commands, CommandSpecs, ::testing::ValuesIn(kCases), CaseName);

} // namespace
} // namespace kvltest
