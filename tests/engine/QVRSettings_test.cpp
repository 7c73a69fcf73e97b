/*
 * Checks the QVR settings record through its public setters and getters: which column roles each
 * setter accepts or refuses, how competing response and offset forms clear each other, the cached
 * maximum column index, parameter bounds, link and distribution validity, response transformation,
 * model effects, copying and the text display. Two helpers support the tests. Roles gathers every
 * role-related getter into one tuple, so a refused call can be compared with the record as it was
 * before. ValidSettings builds a record that passes IsValid, so a test can change one thing and
 * see its effect. Table-driven tests copy or rebuild the record for each case, so no case leaks
 * state into the next.
 */
#include "engine/settings/QVRSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "host/math/MCComponentDisplay.h"
#include "host/math/MCMV.h"

namespace QVR {
namespace {

// The host library's marker for a missing number. Several getters return it for an unset field,
// and the tests compare against it directly with EXPECT_EQ.
constexpr double kMissing = MCMV::gMissingValue;
// NaN never compares equal, even to itself, so it appears only as an input to setters and checks,
// never as an expected getter value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Everything the role setters may touch, for "refused means unchanged".
auto Roles(const QVRSettings& s) {
  // Putting every role getter in one tuple lets a single EXPECT_EQ compare the whole role state,
  // so a refused setter that changed even one field fails the check; tuple equality compares
  // element by element.
  return std::make_tuple(s.GetDepIndex(), s.GetEventsIndex(), s.GetTrialsIndex(),
                         s.GetConstTrials(), s.GetDepType(), s.GetFreqWeightIndex(),
                         s.GetOmegaIndex(), s.GetOffsetIndex(), s.GetOffsetValue(),
                         s.GetOffsetType(), s.GetFactors(), s.GetFactorSizes(), s.GetCovariates(),
                         s.GetSubjects(), s.GetSubjectSizes(), s.GetWithinSubjects(),
                         s.GetWithinSubjectSizes(), s.GetModelEffects(), s.GetEffectFactors(),
                         s.GetEffectFactorSizes(), s.GetEffectCovariates());
}

// A record that is valid apart from what a test changes.
QVRSettings ValidSettings() {
  QVRSettings s;
  // EXPECT is used instead of ASSERT because gtest's ASSERT macros can only be used in functions
  // that return void. The two iteration counts are raised from 0 because a fresh record with zero
  // counts fails IsValid, as the next test shows.
  EXPECT_TRUE(s.SetDependent(0));
  EXPECT_TRUE(s.SetMaxStepHalving(5));
  EXPECT_TRUE(s.SetFisherIters(1));
  return s;
}

// Where the component writes its temporary files unless told: an existing
// directory, given with its separator so that file names can follow it.
TEST(QVRSettings, FreshRecordHasAnExistingTemporaryDirectory) {
  const QVRSettings s;
  const std::string dir = s.GetTempDir();
  ASSERT_FALSE(dir.empty());
  // A result of "." stands for the current directory and is accepted without a trailing separator;
  // any other path must end in the platform's preferred separator and name an existing directory.
  if (dir != ".") {
    EXPECT_EQ(dir.back(), std::filesystem::path::preferred_separator);
    EXPECT_TRUE(std::filesystem::is_directory(dir));
  }
}

TEST(QVRSettings, FreshRecordIsInvalidUntilResponseAndIterationsAreSet) {
  // Each requirement is added in turn, and the record becomes valid only once the response and
  // both iteration counts are set; none of these alone is enough.
  QVRSettings s;
  EXPECT_FALSE(s.IsValid());
  ASSERT_TRUE(s.SetDependent(0));
  EXPECT_FALSE(s.IsValid());  // iteration counts still 0
  ASSERT_TRUE(s.SetMaxStepHalving(1));
  EXPECT_FALSE(s.IsValid());
  ASSERT_TRUE(s.SetFisherIters(1));
  EXPECT_TRUE(s.IsValid());  // normal with identity
}

TEST(QVRSettings, RefusedRoleSettersLeaveTheRecordUnchanged) {
  // The base record gives columns 0 to 5 distinct roles and uses 7 and 8 as subject and
  // within-subject, leaving 6 and 9 free, so each refused call below can aim at a free column and
  // fail only for the reason its name gives.
  QVRSettings base;
  ASSERT_TRUE(base.SetDependent(0));
  ASSERT_TRUE(base.AddFactor(1, 3));
  ASSERT_TRUE(base.AddCovariate(2));
  ASSERT_TRUE(base.SetFrequencyWeight(3));
  ASSERT_TRUE(base.SetOmegaWeight(4));
  ASSERT_TRUE(base.SetOffsetVariable(5));
  ASSERT_TRUE(base.AddSubject(7, 2));
  ASSERT_TRUE(base.AddWithinSubject(8, 2));

  // Each entry breaks one rule: a column that already has another role, a repeat, a negative
  // column, a constant trials value that is zero, missing, NaN or infinite, a missing or NaN
  // offset, or a size of 0. Re-setting the dependent to its own column 0 is refused too, as is
  // using one column for both events and trials.
  const std::vector<std::pair<const char*, std::function<bool(QVRSettings&)>>> refused = {
      {"dependent on a factor", [](QVRSettings& s) { return s.SetDependent(1); }},
      {"dependent on itself", [](QVRSettings& s) { return s.SetDependent(0); }},
      {"negative dependent", [](QVRSettings& s) { return s.SetDependent(-1); }},
      {"events on a covariate", [](QVRSettings& s) { return s.SetEventsTrials(2, 6); }},
      {"trials on the weight", [](QVRSettings& s) { return s.SetEventsTrials(6, 3); }},
      {"events equal trials", [](QVRSettings& s) { return s.SetEventsTrials(6, 6); }},
      {"negative trials column", [](QVRSettings& s) { return s.SetEventsTrials(6, -1); }},
      {"zero constant trials", [](QVRSettings& s) { return s.SetEventsConstantTrials(6, 0.0); }},
      {"missing trials", [](QVRSettings& s) { return s.SetEventsConstantTrials(6, kMissing); }},
      {"NaN trials", [](QVRSettings& s) { return s.SetEventsConstantTrials(6, kNaN); }},
      {"infinite trials",
       [](QVRSettings& s) { return s.SetEventsConstantTrials(6, HUGE_VAL); }},
      {"events on the offset", [](QVRSettings& s) { return s.SetEventsConstantTrials(5, 2.0); }},
      {"weight on a factor", [](QVRSettings& s) { return s.SetFrequencyWeight(1); }},
      {"omega on the dependent", [](QVRSettings& s) { return s.SetOmegaWeight(0); }},
      {"offset on a covariate", [](QVRSettings& s) { return s.SetOffsetVariable(2); }},
      {"missing offset", [](QVRSettings& s) { return s.SetOffsetValue(kMissing); }},
      {"NaN offset", [](QVRSettings& s) { return s.SetOffsetValue(kNaN); }},
      {"factor without categories", [](QVRSettings& s) { return s.AddFactor(6, 0); }},
      {"factor twice", [](QVRSettings& s) { return s.AddFactor(1, 3); }},
      {"factor on the omega", [](QVRSettings& s) { return s.AddFactor(4, 2); }},
      {"covariate on a factor", [](QVRSettings& s) { return s.AddCovariate(1); }},
      {"negative covariate", [](QVRSettings& s) { return s.AddCovariate(-3); }},
      {"subject twice", [](QVRSettings& s) { return s.AddSubject(7, 2); }},
      {"subject of size 0", [](QVRSettings& s) { return s.AddSubject(9, 0); }},
      {"negative subject", [](QVRSettings& s) { return s.AddSubject(-1, 2); }},
      {"within-subject twice", [](QVRSettings& s) { return s.AddWithinSubject(8, 3); }},
      {"within-subject of size 0", [](QVRSettings& s) { return s.AddWithinSubject(9, 0); }},
  };
  for (const auto& [name, op] : refused) {
    // Each case starts from a fresh copy of base, so an operation that wrongly changed the record
    // cannot disturb later cases; the case name is streamed into any failure message.
    QVRSettings s = base;
    EXPECT_FALSE(op(s)) << name;
    EXPECT_EQ(Roles(s), Roles(base)) << name;
  }
}

TEST(QVRSettings, ColumnUsedInARoleMayStillBeASubject) {
  QVRSettings s;
  ASSERT_TRUE(s.AddFactor(3, 2));
  // Column 3 already holds a factor, so it is refused as the dependent, and the refusal leaves the
  // dependent unset at -1 with type Unknown.
  EXPECT_FALSE(s.SetDependent(3));
  EXPECT_EQ(s.GetDepIndex(), -1);
  EXPECT_EQ(s.GetDepType(), DependentType::Unknown);
  // The same column is still accepted as both subject and within-subject, so the two subject lists
  // are not checked against the other roles.
  EXPECT_TRUE(s.AddSubject(3, 10));
  EXPECT_TRUE(s.AddWithinSubject(3, 4));
  EXPECT_TRUE(s.IsSubject(3));
  EXPECT_TRUE(s.IsWithinSubject(3));
  EXPECT_FALSE(s.IsSubject(-1));
  EXPECT_FALSE(s.IsWithinSubject(2));
}

TEST(QVRSettings, ResponseFormsClearEachOther) {
  QVRSettings s;
  ASSERT_TRUE(s.SetDependent(0));
  // Switching to events/trials sets the single dependent index to -1. The constant trials value
  // stays missing because this form reads its trials from column 2.
  ASSERT_TRUE(s.SetEventsTrials(1, 2));
  EXPECT_EQ(s.GetDepType(), DependentType::EventsTrials);
  EXPECT_EQ(s.GetDepIndex(), -1);
  EXPECT_EQ(std::make_tuple(s.GetEventsIndex(), s.GetTrialsIndex()), std::make_tuple(1, 2));
  EXPECT_EQ(s.GetConstTrials(), kMissing);

  // The constant-trials form sets the trials column to -1 and stores 10.0 in its place.
  ASSERT_TRUE(s.SetEventsConstantTrials(3, 10.0));
  EXPECT_EQ(s.GetDepType(), DependentType::EventsConstTrials);
  EXPECT_EQ(std::make_tuple(s.GetEventsIndex(), s.GetTrialsIndex(), s.GetDepIndex()),
            std::make_tuple(3, -1, -1));
  EXPECT_EQ(s.GetConstTrials(), 10.0);

  // Going back to a single dependent clears both the events and trials columns and resets the
  // constant to missing: events 3 and constant 10.0 become -1 and missing.
  ASSERT_TRUE(s.SetDependent(4));
  EXPECT_EQ(s.GetDepType(), DependentType::Single);
  EXPECT_EQ(std::make_tuple(s.GetDepIndex(), s.GetEventsIndex(), s.GetTrialsIndex()),
            std::make_tuple(4, -1, -1));
  EXPECT_EQ(s.GetConstTrials(), kMissing);
  // The released columns are free again.
  EXPECT_FALSE(s.IsVariableUsed(1));
  EXPECT_FALSE(s.IsVariableUsed(3));
}

TEST(QVRSettings, OffsetFormsClearEachOther) {
  QVRSettings s;
  ASSERT_TRUE(s.SetOffsetVariable(5));
  EXPECT_EQ(s.GetOffsetType(), OffsetType::Variable);
  // A constant offset sets the offset column to -1. Setting the column again restores index 5 and
  // puts the stored value back to missing, so only one offset form is active at a time.
  ASSERT_TRUE(s.SetOffsetValue(-2.5));
  EXPECT_EQ(std::make_tuple(s.GetOffsetType(), s.GetOffsetIndex(), s.GetOffsetValue()),
            std::make_tuple(OffsetType::Value, -1, -2.5));
  ASSERT_TRUE(s.SetOffsetVariable(5));
  EXPECT_EQ(std::make_tuple(s.GetOffsetType(), s.GetOffsetIndex(), s.GetOffsetValue()),
            std::make_tuple(OffsetType::Variable, 5, kMissing));
}

TEST(QVRSettings, IsVariableUsedCoversEveryRoleButTheGEELists) {
  QVRSettings s;
  // Columns 0 to 6 each get a different non-GEE role, while 7 and 8 go to the subject lists, so
  // the loop and the two checks after it split the columns into these two groups.
  ASSERT_TRUE(s.SetEventsTrials(0, 1));
  ASSERT_TRUE(s.SetFrequencyWeight(2));
  ASSERT_TRUE(s.SetOmegaWeight(3));
  ASSERT_TRUE(s.SetOffsetVariable(4));
  ASSERT_TRUE(s.AddFactor(5, 2));
  ASSERT_TRUE(s.AddCovariate(6));
  ASSERT_TRUE(s.AddSubject(7, 2));
  ASSERT_TRUE(s.AddWithinSubject(8, 2));
  for (int32_t column = 0; column <= 6; ++column) EXPECT_TRUE(s.IsVariableUsed(column)) << column;
  EXPECT_FALSE(s.IsVariableUsed(7));
  EXPECT_FALSE(s.IsVariableUsed(8));
  EXPECT_FALSE(s.IsVariableUsed(-1));  // -1 marks an unused role, never a column
}

TEST(QVRSettings, MaxVarIndexIsRecomputedAfterEveryRoleChange) {
  // A record with no roles reports -1, the same marker an unused role holds.
  EXPECT_EQ(QVRSettings().GetMaxVarIndex(), -1);

  QVRSettings base;
  ASSERT_TRUE(base.AddFactor(1, 2));
  ASSERT_TRUE(base.AddCovariate(5));
  ASSERT_EQ(base.GetMaxVarIndex(), 5);  // now cached

  // Each case makes one role change on a copy of base, whose maximum is 5, and gives the maximum
  // expected afterwards. Any role on new column 20 raises it to 20, and events/trials on 20 and 21
  // raises it to 21, the larger of the two.
  const std::vector<std::tuple<const char*, std::function<bool(QVRSettings&)>, int32_t>> cases = {
      {"dependent", [](QVRSettings& s) { return s.SetDependent(20); }, 20},
      {"events/trials", [](QVRSettings& s) { return s.SetEventsTrials(20, 21); }, 21},
      {"events/constant", [](QVRSettings& s) { return s.SetEventsConstantTrials(20, 3.0); }, 20},
      {"frequency weight", [](QVRSettings& s) { return s.SetFrequencyWeight(20); }, 20},
      {"omega weight", [](QVRSettings& s) { return s.SetOmegaWeight(20); }, 20},
      {"offset variable", [](QVRSettings& s) { return s.SetOffsetVariable(20); }, 20},
      {"factor", [](QVRSettings& s) { return s.AddFactor(20, 2); }, 20},
      {"covariate", [](QVRSettings& s) { return s.AddCovariate(20); }, 20},
      {"subject", [](QVRSettings& s) { return s.AddSubject(20, 3); }, 20},
      {"within-subject", [](QVRSettings& s) { return s.AddWithinSubject(20, 3); }, 20},
      // Roles that release a large column bring the maximum down again.
      {"offset value after variable",
       [](QVRSettings& s) { return s.SetOffsetVariable(20) && s.GetMaxVarIndex() == 20 &&
                                   s.SetOffsetValue(1.0); },
       5},
      {"dependent after events/trials",
       [](QVRSettings& s) { return s.SetEventsTrials(20, 21) && s.GetMaxVarIndex() == 21 &&
                                   s.SetDependent(0); },
       5},
  };
  for (const auto& [name, op, expected] : cases) {
    QVRSettings s = base;
    // ASSERT stops the case if a setter refused, because the expected maximum would then mean
    // nothing. The two compound cases also check the in-between maximum inside the lambda, so a
    // stale cache shows up as a refused operation.
    ASSERT_TRUE(op(s)) << name;
    EXPECT_EQ(s.GetMaxVarIndex(), expected) << name;
  }
}

TEST(QVRSettings, DistParamAcceptanceByDistribution) {
  struct Case {
    DistributionType dist;
    double value;
    bool accepted;
  };
  // Only Tweedie and negative binomial take a parameter. Tweedie accepts 1.5 but refuses 1.0, 2.0
  // and NaN. Negative binomial accepts 0.5 and 7.0 but refuses 0, -1, NaN and HUGE_VAL. Every
  // other distribution refuses even 1.5.
  const std::vector<Case> cases = {
      {DistributionType::Tweedie, 1.5, true},
      {DistributionType::Tweedie, 2.0, false},
      {DistributionType::Tweedie, 1.0, false},
      {DistributionType::Tweedie, kNaN, false},
      {DistributionType::NegativeBinomial, 0.5, true},
      {DistributionType::NegativeBinomial, 7.0, true},
      {DistributionType::NegativeBinomial, 0.0, false},
      {DistributionType::NegativeBinomial, -1.0, false},
      {DistributionType::NegativeBinomial, kNaN, false},
      {DistributionType::NegativeBinomial, HUGE_VAL, false},
      {DistributionType::Normal, 1.5, false},
      {DistributionType::Binomial, 1.5, false},
      {DistributionType::Gamma, 1.5, false},
      {DistributionType::InverseGaussian, 1.5, false},
      {DistributionType::Poisson, 1.5, false},
      {DistributionType::OrdinalMultinomial, 1.5, false},
  };
  for (const Case& c : cases) {
    QVRSettings s;
    s.SetDistribution(c.dist);
    // The value read before the call is what a refused case must still show afterwards, whatever
    // default SetDistribution gave the parameter.
    const double before = s.GetDistParam();
    EXPECT_EQ(s.SetDistParam(c.value), c.accepted) << static_cast<int>(c.dist) << " " << c.value;
    EXPECT_EQ(s.GetDistParam(), c.accepted ? c.value : before) << static_cast<int>(c.dist);
  }
}

TEST(QVRSettings, NegativeBinomialKeepsLinkParameterEqualToK) {
  QVRSettings s;
  s.SetDistribution(DistributionType::NegativeBinomial);
  EXPECT_EQ(s.GetDistParam(), 1.0);      // missing k becomes 1
  EXPECT_EQ(s.GetLinkParam(), kMissing);  // identity link: untouched
  // Choosing the negative binomial link copies the current k, here 1.0, into the link parameter,
  // and later changes to k carry over: SetDistParam(2.5) makes both 2.5.
  s.SetLink(LinkType::NegativeBinomial);
  EXPECT_EQ(s.GetLinkParam(), 1.0);
  ASSERT_TRUE(s.SetDistParam(2.5));
  EXPECT_EQ(s.GetLinkParam(), 2.5);
  EXPECT_FALSE(s.SetLinkParam(3.0));  // would break the pairing
  EXPECT_EQ(s.GetLinkParam(), 2.5);
  // Setting the link parameter to the value it is already paired with is accepted.
  EXPECT_TRUE(s.SetLinkParam(2.5));

  // Link first, then distribution.
  QVRSettings t;
  t.SetLink(LinkType::NegativeBinomial);
  // With the link chosen first, the parameter stays missing because no k exists yet. Choosing the
  // distribution afterwards sets k to 1 and pairs the link parameter with it.
  EXPECT_EQ(t.GetLinkParam(), kMissing);
  t.SetDistribution(DistributionType::NegativeBinomial);
  EXPECT_EQ(t.GetLinkParam(), 1.0);

  // A k that is already set is kept.
  QVRSettings u;
  u.SetDistribution(DistributionType::Tweedie);
  ASSERT_TRUE(u.SetDistParam(1.25));
  // The Tweedie value 1.25 is kept across the switch, so the default of 1 replaces only a missing
  // k.
  u.SetDistribution(DistributionType::NegativeBinomial);
  EXPECT_EQ(u.GetDistParam(), 1.25);

  // Other links keep a free parameter.
  QVRSettings v;
  v.SetDistribution(DistributionType::NegativeBinomial);
  // With the power link, setting the link parameter to 0.5 leaves k at its default of 1.0.
  v.SetLink(LinkType::Power);
  EXPECT_TRUE(v.SetLinkParam(0.5));
  EXPECT_EQ(v.GetLinkParam(), 0.5);
  EXPECT_EQ(v.GetDistParam(), 1.0);
}

TEST(QVRSettings, ConvergenceTolerancesNeedOneNonZero) {
  struct Case {
    double ll, param, hess;
    bool valid;
  };
  // IsValid needs at least one of the log-likelihood, parameter and Hessian tolerances to be above
  // zero, so only the row with all three at zero is invalid.
  const std::vector<Case> cases = {
      {0.0, 0.0, 0.0, false}, {1e-6, 0.0, 0.0, true}, {0.0, 1e-6, 0.0, true},
      {0.0, 0.0, 1e-6, true}, {1e-6, 1e-6, 1e-6, true},
  };
  for (const Case& c : cases) {
    QVRSettings s = ValidSettings();
    // The three setters are joined with &&, so a refused value fails the assertion before IsValid
    // is checked.
    ASSERT_TRUE(s.SetLLConvTol(c.ll) && s.SetParamConvTol(c.param) && s.SetHessConvTol(c.hess));
    EXPECT_EQ(s.IsValid(), c.valid) << c.ll << " " << c.param << " " << c.hess;
  }
}

TEST(QVRSettings, ToleranceSettersRefuseNegativeAndNaN) {
  using Setter = bool (QVRSettings::*)(double);
  using Getter = double (QVRSettings::*)() const;
  // Pointers to member functions let one loop check each tolerance setter against its own getter.
  const std::vector<std::tuple<const char*, Setter, Getter>> tolerances = {
      {"LL", &QVRSettings::SetLLConvTol, &QVRSettings::GetLLConvTol},
      {"Param", &QVRSettings::SetParamConvTol, &QVRSettings::GetParamConvTol},
      {"Hess", &QVRSettings::SetHessConvTol, &QVRSettings::GetHessConvTol},
      {"GEEHess", &QVRSettings::SetGEEHessConvTol, &QVRSettings::GetGEEHessConvTol},
      {"GEEParam", &QVRSettings::SetGEEParamConvTol, &QVRSettings::GetGEEParamConvTol},
      {"CI", &QVRSettings::SetCIConvTol, &QVRSettings::GetCIConvTol},
      {"Singular", &QVRSettings::SetSingularTol, &QVRSettings::GetSingularTol},
      {"PLCILL", &QVRSettings::SetPLCILLConvTol, &QVRSettings::GetPLCILLConvTol},
      {"PLCIHess", &QVRSettings::SetPLCIHessConvTol, &QVRSettings::GetPLCIHessConvTol},
      {"SQPLL", &QVRSettings::SetSQPLLConvTol, &QVRSettings::GetSQPLLConvTol},
      {"SQPParam", &QVRSettings::SetSQPParamConvTol, &QVRSettings::GetSQPParamConvTol},
      {"SQPHess", &QVRSettings::SetSQPHessConvTol, &QVRSettings::GetSQPHessConvTol},
      {"Test", &QVRSettings::SetTestConvTol, &QVRSettings::GetTestConvTol},
  };
  for (const auto& [name, set, get] : tolerances) {
    QVRSettings s;
    const double before = (s.*get)();
    // A negative value this close to zero is still refused, so the lower bound is 0 itself, which
    // the checks below accept.
    EXPECT_FALSE((s.*set)(-1e-300)) << name;
    EXPECT_FALSE((s.*set)(kNaN)) << name;
    EXPECT_EQ((s.*get)(), before) << name;
    EXPECT_TRUE((s.*set)(0.0)) << name;
    EXPECT_EQ((s.*get)(), 0.0) << name;
    EXPECT_TRUE((s.*set)(0.125)) << name;
    EXPECT_EQ((s.*get)(), 0.125) << name;
  }
}

TEST(QVRSettings, CheckedScalarSettersAtTheirBounds) {
  using Setter = bool (QVRSettings::*)(int32_t);
  using Getter = int32_t (QVRSettings::*)() const;
  // The last field of each row is the smallest accepted value: 1 for the first four counts, 0 for
  // the iteration limits, the correlation update and the report skip, and -1 for DepRefCat. One
  // below it must be refused and leave the getter unchanged.
  const std::vector<std::tuple<const char*, Setter, Getter, int32_t>> counts = {
      {"CheckSepIter", &QVRSettings::SetCheckSepIter, &QVRSettings::GetCheckSepIter, 1},
      {"MaxStepHalving", &QVRSettings::SetMaxStepHalving, &QVRSettings::GetMaxStepHalving, 1},
      {"FisherIters", &QVRSettings::SetFisherIters, &QVRSettings::GetFisherIters, 1},
      {"HistoryFreq", &QVRSettings::SetHistoryFreq, &QVRSettings::GetHistoryFreq, 1},
      {"MaxIter", &QVRSettings::SetMaxIter, &QVRSettings::GetMaxIter, 0},
      {"PLCIMaxIter", &QVRSettings::SetPLCIMaxIter, &QVRSettings::GetPLCIMaxIter, 0},
      {"SQPMaxIter", &QVRSettings::SetSQPMaxIter, &QVRSettings::GetSQPMaxIter, 0},
      {"GEEMaxIter", &QVRSettings::SetGEEMaxIter, &QVRSettings::GetGEEMaxIter, 0},
      {"CorrUpdateIter", &QVRSettings::SetCorrUpdateIter, &QVRSettings::GetCorrUpdateIter, 0},
      {"NSkipReports", &QVRSettings::SetNSkipReports, &QVRSettings::GetNSkipReports, 0},
      {"DepRefCat", &QVRSettings::SetDepRefCat, &QVRSettings::GetDepRefCat, -1},
  };
  for (const auto& [name, set, get, minimum] : counts) {
    QVRSettings s;
    const int32_t before = (s.*get)();
    EXPECT_FALSE((s.*set)(minimum - 1)) << name;
    EXPECT_EQ((s.*get)(), before) << name;
    EXPECT_TRUE((s.*set)(minimum)) << name;
    EXPECT_EQ((s.*get)(), minimum) << name;
  }

  QVRSettings s;
  // The scale value refuses 0.0 and NaN. The confidence level accepts 0.0 and 0.9 but refuses 1.0,
  // values below 0, and NaN.
  EXPECT_FALSE(s.SetScaleValue(0.0));
  EXPECT_FALSE(s.SetScaleValue(kNaN));
  EXPECT_TRUE(s.SetScaleValue(2.0));
  EXPECT_EQ(s.GetScaleValue(), 2.0);
  EXPECT_TRUE(s.SetCILevel(0.0));
  EXPECT_FALSE(s.SetCILevel(1.0));
  EXPECT_FALSE(s.SetCILevel(-0.01));
  EXPECT_FALSE(s.SetCILevel(kNaN));
  EXPECT_TRUE(s.SetCILevel(0.9));
  EXPECT_EQ(s.GetCILevel(), 0.9);
}

TEST(QVRSettings, CITypeTogglesDataTransform) {
  QVRSettings s;
  // The CI type also drives the data-transformation flag: profile turns it off and Wald turns it
  // back on.
  s.SetCIType(CIType::Profile);
  EXPECT_FALSE(s.GetDataTransform());
  s.SetCIType(CIType::Wald);
  EXPECT_TRUE(s.GetDataTransform());
  EXPECT_EQ(s.GetCIType(), CIType::Wald);
}

// Validity of every distribution with every link. Rows: distributions 0-7,
// columns: links 0-14 (1 = the pair is accepted).
TEST(QVRSettings, LinkDistributionCompatibility) {
  // Each string is read by position, so character link of row dist must be '1' exactly when
  // IsValid accepts that pair. Rows and columns are cast straight to enum values, so the table
  // depends on the order of the enums.
  const char* const expected[8] = {
      // links  0123456789ABCDE
      /* normal            */ "011000001000000",
      /* binomial          */ "111110111100000",
      /* gamma             */ "011000001000000",
      /* inverse Gaussian  */ "011000001000000",
      /* negative binomial */ "011001001000000",
      /* Poisson           */ "011000001000000",
      /* ordinal multinom. */ "000000000011111",
      /* Tweedie           */ "011000001000000",
  };
  for (int dist = 0; dist < 8; ++dist) {
    for (int link = 0; link < 15; ++link) {
      // Starting each pair from ValidSettings means only the distribution and the link differ from
      // a valid record.
      QVRSettings s = ValidSettings();
      s.SetDistribution(static_cast<DistributionType>(dist));
      s.SetLink(static_cast<LinkType>(link));
      EXPECT_EQ(s.IsValid(), expected[dist][link] == '1') << "dist " << dist << " link " << link;
    }
  }
}

TEST(QVRSettings, ResponseFormAndModelTypeValidity) {
  QVRSettings s = ValidSettings();
  ASSERT_TRUE(s.SetEventsTrials(1, 2));
  s.SetDistribution(DistributionType::Poisson);
  EXPECT_FALSE(s.IsValid());  // events/trials only for the binomial
  s.SetDistribution(DistributionType::Binomial);
  EXPECT_TRUE(s.IsValid());
  // Switching to constant trials keeps the binomial record valid.
  ASSERT_TRUE(s.SetEventsConstantTrials(3, 5.0));
  EXPECT_TRUE(s.IsValid());

  s.SetModelType(ModelType::GEE);
  EXPECT_FALSE(s.IsValid());  // GEE needs a subject
  ASSERT_TRUE(s.AddSubject(4, 12));
  EXPECT_TRUE(s.IsValid());
  // IsGEE and IsQVRM report the model type set above, and the two are exclusive here.
  EXPECT_TRUE(s.IsGEE());
  EXPECT_FALSE(s.IsQVRM());
}

TEST(QVRSettings, CanonicalLinks) {
  struct Case {
    DistributionType dist;
    LinkType link;
    double linkParam;
    double distParam;
    bool canonical;
  };
  using D = DistributionType;
  using L = LinkType;
  // The next double above 1.0. A power link of exactly 1 counts as canonical for the normal, but
  // this neighbour does not, so the comparison uses no tolerance.
  const double justAboveOne = std::nextafter(1.0, 2.0);
  // Canonical pairs listed here: normal with identity or power 1, binomial with logit, gamma with
  // power -1, inverse Gaussian with power -2, negative binomial with its own link, Poisson with
  // log, and ordinal multinomial with cumulative logit. Tweedie with parameter 1.5 is canonical
  // only with power exactly -0.5, not the next double towards 0.
  const std::vector<Case> cases = {
      {D::Normal, L::Identity, kMissing, kMissing, true},
      {D::Normal, L::Power, 1.0, kMissing, true},
      {D::Normal, L::Power, justAboveOne, kMissing, false},
      {D::Normal, L::Power, kNaN, kMissing, false},
      {D::Normal, L::Log, kMissing, kMissing, false},
      {D::Binomial, L::Logit, kMissing, kMissing, true},
      {D::Binomial, L::Probit, kMissing, kMissing, false},
      {D::Gamma, L::Power, -1.0, kMissing, true},
      {D::Gamma, L::Power, kMissing, kMissing, false},
      {D::Gamma, L::Log, kMissing, kMissing, false},
      {D::InverseGaussian, L::Power, -2.0, kMissing, true},
      {D::InverseGaussian, L::Power, -1.0, kMissing, false},
      {D::NegativeBinomial, L::NegativeBinomial, kMissing, 1.0, true},
      {D::NegativeBinomial, L::Log, kMissing, 1.0, false},
      {D::Poisson, L::Log, kMissing, kMissing, true},
      {D::Poisson, L::Identity, kMissing, kMissing, false},
      {D::OrdinalMultinomial, L::CumLogit, kMissing, kMissing, true},
      {D::OrdinalMultinomial, L::CumProbit, kMissing, kMissing, false},
      {D::Tweedie, L::Power, -0.5, 1.5, true},
      {D::Tweedie, L::Power, std::nextafter(-0.5, 0.0), 1.5, false},
      {D::Tweedie, L::Power, kNaN, 1.5, false},
      {D::Tweedie, L::Power, kMissing, 1.5, false},
      {D::Tweedie, L::Log, kMissing, 1.5, false},
  };
  for (const Case& c : cases) {
    QVRSettings s;
    s.SetDistribution(c.dist);
    // A missing distParam in a row keeps the distribution's default.
    if (!MCMV::IsMissing(c.distParam)) {
      ASSERT_TRUE(s.SetDistParam(c.distParam));
    }
    s.SetLink(c.link);
    // The negative binomial link takes its parameter from k, so it is not set directly. Every
    // other row's link parameter, including missing and NaN, must be accepted by SetLinkParam.
    if (c.link != L::NegativeBinomial) {
      ASSERT_TRUE(s.SetLinkParam(c.linkParam));
    }
    EXPECT_EQ(s.IsCanonicalLink(), c.canonical)
        << "dist " << static_cast<int>(c.dist) << " link " << static_cast<int>(c.link) << " "
        << c.linkParam;
  }
}

TEST(QVRSettings, TransformResponseAndCategoryCount) {
  struct Case {
    DistributionType dist;
    bool eventsTrials;
    int32_t refCat;
    int32_t nDepCats;
    double y;
    double expected;
    int32_t nCategories;
  };
  using D = DistributionType;
  // The category count is 2 for a single binomial variable, 0 for events/trials, nDepCats for the
  // ordinal multinomial, and 0 for other distributions even when nDepCats is 5. A reference
  // category of -1 picks the same event as 1.
  const std::vector<Case> cases = {
      // Binomial single variable: event is 1 with the first category as
      // reference, 0 otherwise; anything else is a non-event.
      {D::Binomial, false, 0, 0, 1.0, 1.0, 2},
      {D::Binomial, false, 0, 0, 0.0, 0.0, 2},
      {D::Binomial, false, 0, 0, 2.0, 0.0, 2},
      {D::Binomial, false, 1, 0, 0.0, 1.0, 2},
      {D::Binomial, false, 1, 0, 1.0, 0.0, 2},
      {D::Binomial, false, -1, 0, 0.0, 1.0, 2},
      // Binomial events/trials: the proportion passes unchanged.
      {D::Binomial, true, 0, 0, 0.3, 0.3, 0},
      // Ordinal multinomial: validity of the category code.
      {D::OrdinalMultinomial, false, 0, 3, -0.5, 0.0, 3},
      {D::OrdinalMultinomial, false, 0, 3, 0.0, 1.0, 3},
      {D::OrdinalMultinomial, false, 0, 3, 2.9, 1.0, 3},
      {D::OrdinalMultinomial, false, 0, 3, 3.0, 0.0, 3},
      {D::Normal, false, 0, 5, -2.5, -2.5, 0},
      {D::Poisson, false, 0, 0, 4.0, 4.0, 0},
  };
  for (const Case& c : cases) {
    QVRSettings s;
    s.SetDistribution(c.dist);
    // Column 0 is the dependent or the events column; column 1 is used only as the trials column
    // in the events/trials form.
    ASSERT_TRUE(c.eventsTrials ? s.SetEventsTrials(0, 1) : s.SetDependent(0));
    ASSERT_TRUE(s.SetDepRefCat(c.refCat));
    s.SetNDepCats(c.nDepCats);
    // For the ordinal multinomial with 3 categories, codes from 0 up to but not including 3 give
    // 1, so 2.9 is valid while -0.5 and 3.0 give 0.
    EXPECT_EQ(s.TransformResponse(c.y), c.expected) << static_cast<int>(c.dist) << " " << c.y;
    EXPECT_EQ(s.GetNDepCategories(), c.nCategories) << static_cast<int>(c.dist);
    EXPECT_EQ(s.IsBinomialSingle(), c.dist == D::Binomial && !c.eventsTrials);
    EXPECT_EQ(s.IsBinomialEventsTrials(), c.dist == D::Binomial && c.eventsTrials);
  }
}

TEST(QVRSettings, ModelEffectsRegisterTheirVariablesOnce) {
  QVRSettings s;
  ASSERT_TRUE(s.AddFactor(1, 3));
  ASSERT_TRUE(s.AddFactor(2, 4));
  ASSERT_TRUE(s.AddCovariate(5));
  ASSERT_TRUE(s.AddCovariate(6));
  // Factors and covariates on their own do not make a model: with no effects added, the model is
  // still empty.
  EXPECT_TRUE(s.IsEmptyModel());

  QVRModelEffect b;  // B
  ASSERT_TRUE(b.AddFactor(2));
  QVRModelEffect ab;  // A*B
  ASSERT_TRUE(ab.AddFactor(1) && ab.AddFactor(2));
  QVRModelEffect bxx;  // B*x*x
  ASSERT_TRUE(bxx.AddFactor(2) && bxx.AddCovariate(6) && bxx.AddCovariate(6));
  ASSERT_TRUE(s.AddModelEffect(b));
  ASSERT_TRUE(s.AddModelEffect(ab));
  ASSERT_TRUE(s.AddModelEffect(bxx));

  EXPECT_EQ(s.GetNModelEffects(), 3);
  EXPECT_EQ(s.GetModelEffects()[1], ab);
  EXPECT_EQ(s.GetEffectFactors(), (std::vector<int32_t>{2, 1}));  // order of first occurrence
  // Sizes follow the order of the effect factors and come from AddFactor: factor 2 has 4
  // categories and factor 1 has 3.
  EXPECT_EQ(s.GetEffectFactorSizes(), (std::vector<int32_t>{4, 3}));
  // Covariate 5 is registered but used by no effect, so only 6 appears, and only once although bxx
  // uses it twice.
  EXPECT_EQ(s.GetEffectCovariates(), (std::vector<int32_t>{6}));
  EXPECT_FALSE(s.IsEmptyModel());

  // An effect on a column that is no factor or covariate of the model is refused.
  QVRModelEffect unknown;
  ASSERT_TRUE(unknown.AddFactor(1) && unknown.AddCovariate(9));
  const auto before = Roles(s);
  EXPECT_FALSE(s.AddModelEffect(unknown));
  EXPECT_FALSE(s.AddModelEffect(QVRModelEffect{}));  // no terms
  EXPECT_EQ(Roles(s), before);

  QVRSettings interceptOnly;
  // An intercept on its own is enough to make the model non-empty.
  interceptOnly.SetIntercept(true);
  EXPECT_FALSE(interceptOnly.IsEmptyModel());
}

TEST(QVRSettings, CopiesAreIndependent) {
  QVRSettings original = ValidSettings();
  ASSERT_TRUE(original.AddFactor(1, 2));
  QVRSettings copy;
  // This checks copy assignment, not copy construction. Afterwards the factor list, the emmeans
  // list and the cached maximum index change on their own in each record: the copy's maximum
  // becomes 2 while the original's stays 1.
  copy = original;
  ASSERT_TRUE(copy.AddFactor(2, 5));
  copy.AddEmmeans(QVREmmeansSpec{});
  EXPECT_EQ(original.GetNFactors(), 1);
  EXPECT_EQ(original.GetNEmmeans(), 0);
  EXPECT_EQ(copy.GetNFactors(), 2);
  EXPECT_EQ(copy.GetMaxVarIndex(), 2);
  EXPECT_EQ(original.GetMaxVarIndex(), 1);
}

TEST(QVRSettings, DisplayShowsLabelledFieldsAndNestedRecords) {
  QVRSettings s = ValidSettings();
  ASSERT_TRUE(s.AddFactor(1, 3));
  QVRModelEffect a;
  ASSERT_TRUE(a.AddFactor(1));
  ASSERT_TRUE(s.AddModelEffect(a));
  s.SetDistribution(DistributionType::Poisson);
  s.SetLink(LinkType::Log);
  QVREmmeansSpec spec;
  spec.fvCovariates = {{4, kMissing}};
  s.AddEmmeans(spec);

  std::ostringstream out;
  // Display writes to the stream held by the context. Each expected fragment is searched for
  // anywhere in the text, so the order of fragments and any lines between them are not checked.
  s.Display(MCComponentDisplay::DisplayContext(&out));
  const std::string text = out.str();
  // Fragments that span several lines check that each nested record, the model effect and the
  // emmeans spec, starts right after its count line. Enums print as number and name, and missing
  // values print as sysmis.
  const std::string expectedLines[] = {
      "QVRSettings display start\n",
      "Temporary file directory: " + s.GetTempDir() + "\n",
      "Model type: 0 = QVRM\n",
      "Dependent index: 0\n",
      "Constant trials value: sysmis\n",
      "Probability distribution type: 5 = Poisson\n",
      "Link function type: 2 = Log\n",
      "Number of model effects: 1\nQVRModelEffect display start\nFactors in effect: 1\n",
      "Max steps in step-halving method: 5\n",
      "Number of marginal means : 1\nQVREmmeansSpec display start\n",
      "Covariates: 4\nValues: sysmis\n",
      "Contrast type: 0 = Pairwise Contrast\n",
      "Data transformation option: true\nQVRSettings display end\n",
  };
  for (const std::string& line : expectedLines) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

} // namespace
} // namespace QVR
