// The conversion of accepted commands into the component settings.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "KVLParseFixture.h"
#include "engine/settings/QVRSettings.h"
#include "frontend/command/KVLSettingsConversion.h"

namespace kvltest {
namespace {

using D = QVR::DistributionType;
using L = QVR::LinkType;

// Record columns distinct from data-source indices, so that a field copied
// without the mapping shows.
int ToColumn(int index) { return 100 + index; }

// One parameterized case. fName becomes the test-name suffix through CaseName, so it must be
// unique and hold only letters, digits or underscores. fHost defaults to an empty host context.
struct ConversionCase {
  const char* fName;
  std::string fCommand;
  std::function<void(const QVR::QVRSettings&)> fCheck;
  KVLHostContext fHost{};
};

class SettingsConversion : public ::testing::TestWithParam<ConversionCase> {};

// Parses the command, then converts it with ToColumn and a local stop object. A parse failure
// prints the command and its messages. The pointer check confirms that FillSettings stores the
// stop object it was given.
TEST_P(SettingsConversion, CopiesTheCommand) {
  const ConversionCase& c = GetParam();
  const ParseResult r = Parse(c.fCommand, c.fHost);
  ASSERT_TRUE(r.fbOk) << c.fCommand << "\n" << Describe(r.fvMessages);
  MCStopProcessor stop;
  QVR::QVRSettings settings;
  ASSERT_TRUE(KVLSettingsConversion::FillSettings(*r.fpSpecs, ToColumn, &stop, settings));
  EXPECT_EQ(settings.GetStopProcessor(), &stop);
  c.fCheck(settings);
}

const ConversionCase kCases[] = {
    {"Defaults", "KORVEL y BY a WITH x /MODEL a x",
     [](const QVR::QVRSettings& s) {
       EXPECT_EQ(s.GetDepType(), QVR::DependentType::Single);
       // Index expectations pass Column through ToColumn, so a field copied from the record
       // without the mapping would be off by 100.
       EXPECT_EQ(s.GetDepIndex(), ToColumn(Column("y")));
       EXPECT_EQ(s.GetModelType(), QVR::ModelType::QVRM);
       EXPECT_EQ(s.GetDistType(), D::Normal);
       EXPECT_EQ(s.GetLinkType(), L::Identity);
       EXPECT_TRUE(s.GetIntercept());
       EXPECT_EQ(s.GetScaleType(), QVR::ScaleType::MLE);
       EXPECT_EQ(s.GetMaxIter(), 100);
       EXPECT_EQ(s.GetPLCIMaxIter(), 100);
       EXPECT_EQ(s.GetSQPMaxIter(), 100);
       EXPECT_EQ(s.GetMaxStepHalving(), 5);
       EXPECT_EQ(s.GetCheckSepIter(), 20);
       EXPECT_EQ(s.GetOptimMethod(), QVR::OptimizationMethod::Hybrid);
       EXPECT_EQ(s.GetFisherIters(), 1);
       EXPECT_DOUBLE_EQ(s.GetCILevel(), 0.95);
       // With no CRITERIA, the log-likelihood and Hessian tolerances come out 0, while the
       // parameter tolerance is 1e-6.
       EXPECT_EQ(s.GetParamConvTol(), 1e-6);
       EXPECT_EQ(s.GetLLConvTol(), 0.0);
       EXPECT_EQ(s.GetHessConvTol(), 0.0);
       EXPECT_EQ(s.GetSQPParamConvTol(), 1e-6);
       EXPECT_EQ(s.GetTestConvTol(), 1e-4);
       EXPECT_EQ(s.GetCIConvTol(), 1e-4);
       EXPECT_EQ(s.GetPLCILLConvTol(), 1e-4);
       EXPECT_EQ(s.GetPLCIHessConvTol(), 1e-4);
       EXPECT_EQ(s.GetAnalysisType(), QVR::AnalysisType::TypeIII);
       EXPECT_EQ(s.GetChiSquareType(), QVR::ChiSquareType::Wald);
       EXPECT_EQ(s.GetSingularTol(), 1e-12);
       EXPECT_TRUE(s.GetOmnibusTest());
       EXPECT_FALSE(s.GetEstimableFunctions());
       EXPECT_FALSE(s.GetNegBinK0());
       EXPECT_TRUE(s.IsValid());
     }},
    {"NegBinKZeroBecomesFlaggedPoisson", "KORVEL count BY a /MODEL a DISTRIBUTION=NEGBIN(0)",
     [](const QVR::QVRSettings& s) {
       // NEGBIN(0) is not kept as a negative binomial: the expected settings are a Poisson
       // distribution flagged by GetNegBinK0, with a log link and the scale fixed at 1.
       EXPECT_EQ(s.GetDistType(), D::Poisson);
       EXPECT_TRUE(s.GetNegBinK0());
       EXPECT_EQ(s.GetLinkType(), L::Log);
       EXPECT_EQ(s.GetScaleType(), QVR::ScaleType::Fixed);
       EXPECT_EQ(s.GetScaleValue(), 1.0);
       EXPECT_TRUE(s.IsValid());
     }},
    {"NegBinKPassedToItsLink", "KORVEL count /MODEL DISTRIBUTION=NEGBIN(0.5) LINK=NEGBIN",
     [](const QVR::QVRSettings& s) {
       // The value 0.5 is expected both as the distribution parameter and, because LINK=NEGBIN is
       // given, as the link parameter.
       EXPECT_EQ(s.GetDistType(), D::NegativeBinomial);
       EXPECT_EQ(s.GetDistParam(), 0.5);
       EXPECT_EQ(s.GetLinkType(), L::NegativeBinomial);
       EXPECT_EQ(s.GetLinkParam(), 0.5);
       EXPECT_EQ(s.GetDistParamType(), QVR::DistParamType::Fixed);
       EXPECT_TRUE(s.IsValid());
     }},
    {"NegBinWithPowerLinkKeepsPower", "KORVEL count /MODEL DISTRIBUTION=NEGBIN(2) LINK=POWER(0.5)",
     [](const QVR::QVRSettings& s) {
       // With a power link, the link keeps its own 0.5 instead of taking the distribution's 2.
       EXPECT_EQ(s.GetDistParam(), 2.0);
       EXPECT_EQ(s.GetLinkParam(), 0.5);
     }},
    {"NegBinEstimated", "KORVEL count /MODEL DISTRIBUTION=NEGBIN(MLE) /CRITERIA INITIAL=0.1 0.2 NEGBIN(3)",
     [](const QVR::QVRSettings& s) {
       // Under NEGBIN(MLE) the fixed parameter stays at 1.0. The NEGBIN(3) inside INITIAL supplies
       // the starting value, and the two numbers before it become the initial parameters.
       EXPECT_EQ(s.GetDistParamType(), QVR::DistParamType::MLE);
       EXPECT_EQ(s.GetDistParam(), 1.0);
       EXPECT_EQ(s.GetInitDistParam(), 3.0);
       EXPECT_EQ(s.GetInitParams(), (std::vector<double>{0.1, 0.2}));
     }},
    {"Tweedie", "KORVEL pos /MODEL DISTRIBUTION=TWEEDIE(1.4)",
     [](const QVR::QVRSettings& s) {
       // No link is given, so the expected link is a power link with exponent 1 - 1.4 = -0.4,
       // reported as canonical.
       EXPECT_EQ(s.GetDistType(), D::Tweedie);
       EXPECT_EQ(s.GetDistParam(), 1.4);
       EXPECT_EQ(s.GetLinkType(), L::Power);
       EXPECT_DOUBLE_EQ(s.GetLinkParam(), -0.4);
       EXPECT_TRUE(s.IsCanonicalLink());
     }},
    {"EventsTrials", "KORVEL ev OF nt /MODEL",
     [](const QVR::QVRSettings& s) {
       // The OF form with a trials variable maps both variables. It defaults to binomial with a
       // logit link and a fixed scale.
       EXPECT_EQ(s.GetDepType(), QVR::DependentType::EventsTrials);
       EXPECT_EQ(s.GetEventsIndex(), ToColumn(Column("ev")));
       EXPECT_EQ(s.GetTrialsIndex(), ToColumn(Column("nt")));
       EXPECT_EQ(s.GetDistType(), D::Binomial);
       EXPECT_EQ(s.GetLinkType(), L::Logit);
       EXPECT_EQ(s.GetScaleType(), QVR::ScaleType::Fixed);
       EXPECT_TRUE(s.IsValid());
     }},
    {"EventsFixedTrials", "KORVEL ev OF 12 /MODEL DISTRIBUTION=BINOMIAL LINK=CLOGLOG",
     [](const QVR::QVRSettings& s) {
       // A number after OF gives constant trials, here 12.
       EXPECT_EQ(s.GetDepType(), QVR::DependentType::EventsConstTrials);
       EXPECT_EQ(s.GetConstTrials(), 12.0);
       EXPECT_EQ(s.GetLinkType(), L::CLogLog);
     }},
    {"RolesMapped", "KORVEL y /MODEL OFFSET=off SCALEWEIGHT=sw",
     [](const QVR::QVRSettings& s) {
       // w is named nowhere in the command. It reaches the frequency weight only through the host
       // context built below, whose second member is w's index.
       EXPECT_EQ(s.GetOffsetType(), QVR::OffsetType::Variable);
       EXPECT_EQ(s.GetOffsetIndex(), ToColumn(Column("off")));
       EXPECT_EQ(s.GetOmegaIndex(), ToColumn(Column("sw")));
       EXPECT_EQ(s.GetFreqWeightIndex(), ToColumn(Column("w")));
     },
     KVLHostContext{{}, Column("w"), true}},
    {"OffsetValue", "KORVEL y /MODEL OFFSET=1.5",
     [](const QVR::QVRSettings& s) {
       // A numeric OFFSET switches the offset type from a variable to a value.
       EXPECT_EQ(s.GetOffsetType(), QVR::OffsetType::Value);
       EXPECT_EQ(s.GetOffsetValue(), 1.5);
     }},
    {"Criteria",
     "KORVEL pos /MODEL DISTRIBUTION=GAMMA /CRITERIA CILEVEL=90 CITYPE=PROFILE(1E-6) HCONVERGE=1E-3(RELATIVE) "
     "LCONVERGE=1E-5(RELATIVE) PCONVERGE=1E-7 MAXITERATIONS=40 METHOD=FISHER SCALE=DEVIANCE ANALYSISTYPE=ALL(LR) "
     "LIKELIHOOD=KERNEL COVB=ROBUST SINGULAR=1E-9 MAXSTEPHALVING=8 CHECKSEP=4 /PRINT GEF HISTORY(3)",
     [](const QVR::QVRSettings& s) {
       // CILEVEL=90 is a percentage and is expected as 0.90 in the settings.
       EXPECT_DOUBLE_EQ(s.GetCILevel(), 0.90);
       EXPECT_EQ(s.GetCIType(), QVR::CIType::Profile);
       EXPECT_FALSE(s.GetDataTransform());
       // The PROFILE tolerance 1e-6 is expected in the interval tolerance and in both
       // profile-likelihood tolerances.
       EXPECT_EQ(s.GetCIConvTol(), 1e-6);
       EXPECT_EQ(s.GetPLCILLConvTol(), 1e-6);
       EXPECT_EQ(s.GetPLCIHessConvTol(), 1e-6);
       EXPECT_EQ(s.GetHessConvTol(), 1e-3);
       EXPECT_EQ(s.GetHessConvType(), QVR::ConvergenceType::Relative);
       EXPECT_EQ(s.GetLLConvTol(), 1e-5);
       EXPECT_EQ(s.GetLLConvType(), QVR::ConvergenceType::Relative);
       EXPECT_EQ(s.GetParamConvTol(), 1e-7);
       EXPECT_EQ(s.GetParamConvType(), QVR::ConvergenceType::Absolute);
       // The SQP tolerances and types mirror HCONVERGE, LCONVERGE and PCONVERGE. The test
       // tolerance follows LCONVERGE, together with its relative type.
       EXPECT_EQ(s.GetSQPHessConvTol(), 1e-3);
       EXPECT_EQ(s.GetSQPHessConvType(), QVR::ConvergenceType::Relative);
       EXPECT_EQ(s.GetSQPLLConvTol(), 1e-5);
       EXPECT_EQ(s.GetSQPParamConvTol(), 1e-7);
       EXPECT_EQ(s.GetTestConvTol(), 1e-5);
       EXPECT_EQ(s.GetTestConvType(), QVR::ConvergenceType::Relative);
       // MAXITERATIONS=40 is expected in all three iteration limits. With METHOD=FISHER the Fisher
       // iteration count becomes one more, 41.
       EXPECT_EQ(s.GetMaxIter(), 40);
       EXPECT_EQ(s.GetPLCIMaxIter(), 40);
       EXPECT_EQ(s.GetSQPMaxIter(), 40);
       EXPECT_EQ(s.GetOptimMethod(), QVR::OptimizationMethod::Fisher);
       EXPECT_EQ(s.GetFisherIters(), 41);
       EXPECT_EQ(s.GetScaleType(), QVR::ScaleType::Deviance);
       // ANALYSISTYPE=ALL(LR) maps to both analysis types with a likelihood-ratio chi-square.
       EXPECT_EQ(s.GetAnalysisType(), QVR::AnalysisType::Both);
       EXPECT_EQ(s.GetChiSquareType(), QVR::ChiSquareType::LikelihoodRatio);
       EXPECT_EQ(s.GetLLFuncType(), QVR::LogLikeType::Kernel);
       EXPECT_EQ(s.GetCovEstimator(), QVR::CovEstimatorType::Robust);
       EXPECT_EQ(s.GetSingularTol(), 1e-9);
       EXPECT_EQ(s.GetMaxStepHalving(), 8);
       EXPECT_EQ(s.GetCheckSepIter(), 4);
       EXPECT_EQ(s.GetHistoryFreq(), 3);
       EXPECT_TRUE(s.GetEstimableFunctions());
       EXPECT_FALSE(s.GetOmnibusTest());
     }},
    {"FixedScaleValue", "KORVEL y /CRITERIA SCALE=4",
     [](const QVR::QVRSettings& s) {
       // A numeric SCALE fixes the scale at that value.
       EXPECT_EQ(s.GetScaleType(), QVR::ScaleType::Fixed);
       EXPECT_EQ(s.GetScaleValue(), 4.0);
     }},
    {"Repeated",
     "KORVEL y BY a /MODEL a /REPEATED SUBJECT=id SORT=NO CORRTYPE=MDEPENDENT(3) ADJUSTCORR=NO COVB=MODEL "
     "HCONVERGE=1E-4 PCONVERGE=1E-5(RELATIVE) MAXITERATIONS=60 UPDATECORR=2",
     [](const QVR::QVRSettings& s) {
       // A REPEATED subcommand switches the model to GEE. Its own COVB, HCONVERGE, PCONVERGE and
       // MAXITERATIONS land in the GEE fields, not the ordinary ones.
       EXPECT_EQ(s.GetModelType(), QVR::ModelType::GEE);
       EXPECT_EQ(s.GetWorkCorrType(), QVR::WorkCorrType::MDependent);
       EXPECT_EQ(s.GetMDependent(), 3.0);
       EXPECT_FALSE(s.GetAdjustWorkCorr());
       EXPECT_EQ(s.GetGEECovEstimator(), QVR::CovEstimatorType::Model);
       EXPECT_EQ(s.GetGEEHessConvTol(), 1e-4);
       EXPECT_EQ(s.GetGEEParamConvTol(), 1e-5);
       EXPECT_EQ(s.GetGEEParamConvType(), QVR::ConvergenceType::Relative);
       EXPECT_EQ(s.GetGEEMaxIter(), 60);
       EXPECT_EQ(s.GetCorrUpdateIter(), 2);
       // SORT=NO leaves both sort flags false, whereas the next case, with sorting left on,
       // expects GetSorted to be true.
       EXPECT_FALSE(s.GetNeedSort());
       EXPECT_FALSE(s.GetSorted());
       EXPECT_FALSE(s.GetOmnibusTest());
     }},
    {"FixedCorrelation", "KORVEL y /REPEATED SUBJECT=id CORRTYPE=FIXED(0.3 0.2 0.1)",
     [](const QVR::QVRSettings& s) {
       EXPECT_EQ(s.GetWorkCorrType(), QVR::WorkCorrType::Fixed);
       // The FIXED values are copied in the order written.
       EXPECT_EQ(s.GetWorkCorrMatrix(), (std::vector<double>{0.3, 0.2, 0.1}));
       EXPECT_TRUE(s.GetSorted());
     }},
    {"MultinomialNoIntercept", "KORVEL y BY a /MODEL a DISTRIBUTION=MULTINOMIAL LINK=CUMPROBIT",
     [](const QVR::QVRSettings& s) {
       // MULTINOMIAL is expected as the ordinal multinomial, and the intercept comes out false
       // although the command does not remove it.
       EXPECT_EQ(s.GetDistType(), D::OrdinalMultinomial);
       EXPECT_EQ(s.GetLinkType(), L::CumProbit);
       EXPECT_FALSE(s.GetIntercept());
       EXPECT_EQ(s.GetScaleType(), QVR::ScaleType::Fixed);
     }},
};

std::string CaseName(const ::testing::TestParamInfo<ConversionCase>& info) { return info.param.fName; }

INSTANTIATE_TEST_SUITE_P(Commands, SettingsConversion, ::testing::ValuesIn(kCases), CaseName);

// Records that the parse never produces, built directly: the conversion's
// own fall-backs.
TEST(SettingsConversionFallback, UnfitPairFallsBackToClosedFormOrLogit) {
  // A Poisson distribution with a logit link on a single response is expected to fall back to
  // normal with an identity link.
  KVLValidSpecs single;
  single.SetDepForm(QVR::DependentType::Single);
  single.SetDepIndex(0);
  single.SetDist(D::Poisson);
  single.SetDistGiven(true);
  single.SetLink(L::Logit);
  single.SetLinkGiven(true);
  QVR::QVRSettings s1;
  ASSERT_TRUE(KVLSettingsConversion::FillSettings(single, ToColumn, nullptr, s1));
  EXPECT_EQ(s1.GetDistType(), D::Normal);
  EXPECT_EQ(s1.GetLinkType(), L::Identity);

  KVLValidSpecs events;
  events.SetDepForm(QVR::DependentType::EventsConstTrials);
  events.SetEventsIndex(0);
  events.SetFixedTrials(5);
  events.SetDist(D::Binomial);
  events.SetDistGiven(true);
  // A cumulative link on a binomial events/trials response is expected to fall back to logit,
  // while the distribution stays binomial.
  events.SetLink(L::CumLogit);
  events.SetLinkGiven(true);
  QVR::QVRSettings s2;
  ASSERT_TRUE(KVLSettingsConversion::FillSettings(events, ToColumn, nullptr, s2));
  EXPECT_EQ(s2.GetDistType(), D::Binomial);
  EXPECT_EQ(s2.GetLinkType(), L::Logit);
}

TEST(SettingsConversionFallback, DistributionAloneTakesItsDefaultLinkAgain) {
  KVLValidSpecs specs;
  specs.SetDepForm(QVR::DependentType::Single);
  specs.SetDepIndex(0);
  specs.SetDist(D::InverseGaussian);
  specs.SetDistGiven(true);  // the link left at its record default, identity
  QVR::QVRSettings s;
  ASSERT_TRUE(KVLSettingsConversion::FillSettings(specs, ToColumn, nullptr, s));
  // Only the distribution is marked as given, so the record's identity link is replaced by the
  // inverse Gaussian's expected power link of -2.
  EXPECT_EQ(s.GetLinkType(), L::Power);
  EXPECT_EQ(s.GetLinkParam(), -2.0);
}

TEST(SettingsConversionFallback, RoleRefusedBySettingsFails) {
  KVLValidSpecs specs;
  specs.SetDepForm(QVR::DependentType::Single);
  // The dependent and the scale weight share index 3, which FillSettings is expected to refuse.
  specs.SetDepIndex(3);
  specs.SetScaleWeightIndex(3);
  QVR::QVRSettings s;
  EXPECT_FALSE(KVLSettingsConversion::FillSettings(specs, ToColumn, nullptr, s));
  // A default record, with dependent form Unknown and index -1, is refused as well.
  KVLValidSpecs none;
  EXPECT_FALSE(KVLSettingsConversion::FillSettings(none, ToColumn, nullptr, s));
}

} // namespace
} // namespace kvltest

namespace kvltest {
namespace {

TEST(SettingsConversionConvert, RecordVariablesInRegistrationOrder) {
  KVLHostContext host;
  host.fWeightVar = Column("w");
  // The host supplies w as the weight; the command names every other role once.
  const ParseResult r = Parse(
      "KORVEL ev OF nt BY a b WITH x /MODEL a b x OFFSET=off SCALEWEIGHT=sw /REPEATED SUBJECT=id "
      "WITHINSUBJECT=time",
      host);
  ASSERT_TRUE(r.fbOk) << Describe(r.fvMessages);
  // RecordVariables returns dictionary indices without the ToColumn mapping, in this order:
  // events, trials, factors, covariate, offset, scale weight, host weight, subject,
  // within-subject.
  EXPECT_EQ(KVLSettingsConversion::RecordVariables(*r.fpSpecs),
            (std::vector<int>{Column("ev"), Column("nt"), Column("a"), Column("b"), Column("x"), Column("off"),
                              Column("sw"), Column("w"), Column("id"), Column("time")}));
}

TEST(SettingsConversionConvert, OwnsSettingsAndCancelObject) {
  const ParseResult r = Parse("KORVEL count BY a /MODEL a DISTRIBUTION=POISSON");
  ASSERT_TRUE(r.fbOk) << Describe(r.fvMessages);
  // Convert creates the settings and the stop object itself and stores both in the specs record.
  // The settings point at that stop object, which has not yet been triggered.
  ASSERT_TRUE(KVLSettingsConversion::Convert(*r.fpSpecs, ToColumn));
  const QVR::QVRSettings* settings = r.fpSpecs->GetSettings();
  ASSERT_NE(settings, nullptr);
  ASSERT_NE(r.fpSpecs->GetStopProcessor(), nullptr);
  EXPECT_EQ(settings->GetStopProcessor(), r.fpSpecs->GetStopProcessor());
  EXPECT_FALSE(r.fpSpecs->GetStopProcessor()->IsStopped());
  EXPECT_EQ(settings->GetDistType(), D::Poisson);

  KVLValidSpecs unparsed;
  // A record never filled by a parse fails to convert and gets neither object.
  EXPECT_FALSE(KVLSettingsConversion::Convert(unparsed, ToColumn));
  EXPECT_EQ(unparsed.GetSettings(), nullptr);
  EXPECT_EQ(unparsed.GetStopProcessor(), nullptr);
}

} // namespace
} // namespace kvltest
