// The case-validity test of every response kind, its flags and their
// warnings, and the test at work in the adapter's passes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/settings/QVRSettings.h"
#include "frontend/driver/KVLCaseValidity.h"
#include "host/math/MCMV.h"
#include "proc_adapter_fixture.h"

namespace {

using kvltest::FirstPass;
using kvltest::MakeData;
using QVR::DistributionType;

// Missing-value marker; the cases use it to show that a missing response, trials count or weight
// makes a case invalid without raising any flag.
constexpr double kMiss = MCMV::gMissingValue;

// Builds settings with the response in column 0, so in these cases values[0] is the dependent
// value checked against the given distribution.
QVR::QVRSettings Single(DistributionType dist) {
  QVR::QVRSettings s;
  s.SetDependent(0);
  s.SetDistribution(dist);
  return s;
}

// Each row gives the settings, one case's values and the expected validity and flags, so every
// response kind is tried against its own failure flag.
TEST(KVLCaseValidity, EveryResponseKindAndItsFlag) {
  using Flags = KVLValidityFlags;
  const Flags none{};
  Flags event{}, trials{}, number{}, nonPositive{}, nonInteger{}, negative{};
  event.fbBadEventValue = true;
  trials.fbBadTrialsValue = true;
  number.fbBadTrialsNumber = true;
  nonPositive.fbNonPositiveDep = true;
  nonInteger.fbNonIntegerDep = true;
  negative.fbNegativeDep = true;
  // Both flags are set for the BothBad case, where events 1.5 is not a whole count and trials -1
  // is negative.
  Flags eventAndTrials = event;
  eventAndTrials.fbBadTrialsValue = true;

  QVR::QVRSettings eventsTrials;
  // Events are read from index 0 and trials from index 1, so these cases' values are {events,
  // trials}; an events count equal to trials (5, 5) still passes.
  eventsTrials.SetEventsTrials(0, 1);
  QVR::QVRSettings eventsConst;
  // Events come from column 0 against a fixed 10 trials; 11 raises fbBadTrialsNumber, while the
  // second value of 0 does not make ConstOk invalid.
  eventsConst.SetEventsConstantTrials(0, 10);
  QVR::QVRSettings weighted = Single(DistributionType::Poisson);
  // The weight is read from index 2; the cases show that a zero or missing weight refuses the case
  // but raises no flag.
  weighted.SetOmegaWeight(2);

  struct Case {
    const char* name;
    QVR::QVRSettings settings;
    std::vector<double> values;
    bool valid;
    Flags flags;
  };
  // Poisson -1 raises fbNonIntegerDep rather than fbNegativeDep; Gamma and InverseGaussian share
  // fbNonPositiveDep; Tweedie accepts 0 and fractions but flags negatives; a missing trials value
  // with bad events raises only the event flag.
  const std::vector<Case> cases = {
      {"NormalNegative", Single(DistributionType::Normal), {-3.5}, true, none},
      {"BinomialCode", Single(DistributionType::Binomial), {1}, true, none},
      {"MultinomialCode", Single(DistributionType::OrdinalMultinomial), {4}, true, none},
      {"GammaPositive", Single(DistributionType::Gamma), {0.1}, true, none},
      {"GammaZero", Single(DistributionType::Gamma), {0}, false, nonPositive},
      {"IGaussNegative", Single(DistributionType::InverseGaussian), {-2}, false, nonPositive},
      {"GammaMissingNoFlag", Single(DistributionType::Gamma), {kMiss}, false, none},
      {"PoissonCount", Single(DistributionType::Poisson), {3}, true, none},
      {"PoissonZero", Single(DistributionType::Poisson), {0}, true, none},
      {"PoissonNegative", Single(DistributionType::Poisson), {-1}, false, nonInteger},
      {"NegBinFraction", Single(DistributionType::NegativeBinomial), {2.5}, false, nonInteger},
      {"TweedieZero", Single(DistributionType::Tweedie), {0}, true, none},
      {"TweedieFraction", Single(DistributionType::Tweedie), {0.25}, true, none},
      {"TweedieNegative", Single(DistributionType::Tweedie), {-0.25}, false, negative},
      {"EventsTrialsOk", eventsTrials, {2, 5}, true, none},
      {"EventsEqualTrials", eventsTrials, {5, 5}, true, none},
      {"EventsAboveTrials", eventsTrials, {3, 2}, false, trials},
      {"EventsNegative", eventsTrials, {-1, 2}, false, event},
      {"EventsFraction", eventsTrials, {0.5, 2}, false, event},
      {"TrialsFraction", eventsTrials, {1, 2.5}, false, trials},
      {"TrialsZero", eventsTrials, {0, 0}, false, trials},
      {"BothBad", eventsTrials, {1.5, -1}, false, eventAndTrials},
      {"TrialsMissingEventsBad", eventsTrials, {-1, kMiss}, false, event},
      {"ConstOk", eventsConst, {10, 0}, true, none},
      {"ConstAbove", eventsConst, {11, 0}, false, number},
      {"ConstFraction", eventsConst, {2.5, 0}, false, event},
      {"WeightPositive", weighted, {2, 0, 0.5}, true, none},
      {"WeightZero", weighted, {2, 0, 0}, false, none},
      {"WeightMissing", weighted, {2, 0, kMiss}, false, none},
      {"WeightNotCheckedForBadResponse", weighted, {-1, 0, 0}, false, nonInteger},
  };
  // Each case gets fresh flags from a new validity object, so a flag raised by one row can never
  // leak into the next; every check streams the case name so a failure names its row.
  for (const Case& c : cases) {
    const auto validity = CreateCaseValidity(c.settings);
    Flags flags;
    // IsValid returns the verdict and reports reasons through the flags passed by reference.
    EXPECT_EQ(validity->IsValid(c.values, flags), c.valid) << c.name;
    EXPECT_EQ(flags, c.flags) << c.name;
    // Any() is checked against the expected flags as well, so a refused case with no reason, such
    // as GammaMissingNoFlag, must report Any() as false.
    EXPECT_EQ(flags.Any(), c.flags.Any()) << c.name;
  }
}

// Each flag must give exactly one warning, once without a split and once naming the split group.
TEST(KVLCaseValidity, OneWarningPerFlagInPlainAndSplitForm) {
  struct Case {
    std::function<void(KVLValidityFlags&)> raise;
    DistributionType dist;
    std::string plain;
    std::string split;
  };
  // The Tweedie split text puts the split after the ellipsis, unlike the other five, so each text
  // is spelled out rather than built from the plain one.
  const std::vector<Case> cases = {
      {[](KVLValidityFlags& f) { f.fbBadEventValue = true; }, DistributionType::Binomial, "Bad event value...",
       "Bad event value for split region = North..."},
      {[](KVLValidityFlags& f) { f.fbBadTrialsValue = true; }, DistributionType::Binomial, "Bad trials value...",
       "Bad trials value for split region = North..."},
      {[](KVLValidityFlags& f) { f.fbBadTrialsNumber = true; }, DistributionType::Binomial, "Bad trials number...",
       "Bad trials number for split region = North..."},
      {[](KVLValidityFlags& f) { f.fbNonPositiveDep = true; }, DistributionType::Gamma,
       "Non-positive dependent value, distribution gamma...",
       "Non-positive dependent value, distribution gamma, split region = North..."},
      {[](KVLValidityFlags& f) { f.fbNonIntegerDep = true; }, DistributionType::Poisson,
       "Non-integer dependent value, distribution Poisson...",
       "Non-integer dependent value, distribution Poisson, split region = North..."},
      {[](KVLValidityFlags& f) { f.fbNegativeDep = true; }, DistributionType::Tweedie,
       "Negative dependent value, distribution Tweedie...",
       "Negative dependent value, distribution Tweedie..., split region = North..."},
  };
  const std::vector<BpSplitValue> split = {{"region", "North"}};
  // Collects every flag raised across the loop, so the last check can ask for all six warnings at
  // once.
  KVLValidityFlags all;
  for (const Case& c : cases) {
    KVLValidityFlags flags;
    c.raise(flags);
    c.raise(all);
    // A new sink per case makes entries 0 and 1 the plain and split warnings of this flag alone.
    CollectingMessageSink sink;
    IssueCaseValidityWarnings(flags, c.dist, nullptr, sink, nullptr);
    IssueCaseValidityWarnings(flags, c.dist, &split, sink, nullptr);
    // ASSERT rather than EXPECT, so Entries()[1] is never read when fewer than two entries came
    // out.
    ASSERT_EQ(sink.Entries().size(), 2u) << c.plain;
    EXPECT_EQ(sink.Count(MessageLevel::Warning), 2);
    EXPECT_EQ(sink.Entries()[0].fText, c.plain);
    EXPECT_EQ(sink.Entries()[1].fText, c.split);
  }
  CollectingMessageSink sink;
  // With no flags raised, no warning is issued at all.
  IssueCaseValidityWarnings(KVLValidityFlags{}, DistributionType::Poisson, nullptr, sink, nullptr);
  EXPECT_TRUE(sink.Entries().empty());
  // All six flags give six warnings even though Poisson is passed for flags that belong to other
  // distributions.
  IssueCaseValidityWarnings(all, DistributionType::Poisson, nullptr, sink, nullptr);
  EXPECT_EQ(sink.Entries().size(), 6u);
}

// The adapter's first pass must count only valid cases in each split group and keep that group's
// flags.
TEST(KVLProcAdapter, RefusedCasesAreLeftOutAndFlaggedPerSplitGroup) {
  struct Case {
    const char* command;
    kvltest::NumberColumns numbers;
    std::vector<long long> used;  // per split group
    std::vector<KVLValidityFlags> flags;
  };
  KVLValidityFlags nonInteger, nonPositive, trials, number, negative, none;
  nonInteger.fbNonIntegerDep = true;
  nonPositive.fbNonPositiveDep = true;
  trials.fbBadTrialsValue = true;
  number.fbBadTrialsNumber = true;
  negative.fbNegativeDep = true;
  // Rows 0 and 1 form the first group and rows 2 and 3 the second; e.g. the Poisson counts {-1, 2,
  // 3, 1} leave 1 valid case in group N (flagged non-integer) and 2 in group S.
  const std::vector<std::string> regions = {"N", "N", "S", "S"};
  // Traces: Gamma {1, 2, 0, 1} refuses the 0 in S; Tweedie {-1, -2, 0, 1} refuses both N rows;
  // events 3 of trials 2 and events 11 of 10 each refuse one N row.
  const std::vector<Case> cases = {
      {"KORVEL count WITH x /MODEL x DISTRIBUTION=POISSON",
       {{"count", {-1, 2, 3, 1}}, {"x", {1, 2, 3, 4}}}, {1, 2}, {nonInteger, none}},
      {"KORVEL pos WITH x /MODEL x DISTRIBUTION=GAMMA", {{"pos", {1, 2, 0, 1}}, {"x", {1, 2, 3, 4}}}, {2, 1},
       {none, nonPositive}},
      {"KORVEL y WITH x /MODEL x DISTRIBUTION=TWEEDIE(1.5)", {{"y", {-1, -2, 0, 1}}, {"x", {1, 2, 3, 4}}},
       {0, 2}, {negative, none}},
      {"KORVEL ev OF nt WITH x /MODEL x", {{"ev", {3, 1, 1, 1}}, {"nt", {2, 2, 2, 2}}, {"x", {1, 2, 3, 4}}},
       {1, 2}, {trials, none}},
      {"KORVEL ev OF 10 WITH x /MODEL x", {{"ev", {2, 11, 10, 0}}, {"x", {1, 2, 3, 4}}}, {1, 2}, {number, none}},
      // A scale weight of 0 is refused and a missing one deleted listwise, both silently.
      {"KORVEL y WITH x /MODEL x SCALEWEIGHT=sw", {{"y", {1, 2, 3, 4}}, {"x", {1, 2, 3, 4}}, {"sw", {0, kMiss, 1, 2}}},
       {0, 2}, {none, none}},
  };
  KVLHostContext host;
  // Splitting on region is what gives the two groups checked below.
  host.fvSplitVars = {kvltest::Column("region")};
  for (const Case& c : cases) {
    // Four rows of numeric columns plus the string split column.
    const auto data = MakeData(4, c.numbers, {{"region", regions}});
    const auto run = FirstPass(c.command, *data, host);
    // ASSERT, so Adapter() is not dereferenced when the pass built no adapter.
    ASSERT_NE(run->fpAdapter, nullptr) << c.command;
    // One flag set per split group, whatever the flags are.
    ASSERT_EQ(run->fvFlags.size(), 2u) << c.command;
    for (int g = 0; g < 2; ++g) {
      EXPECT_EQ(run->Adapter().GetSplitCounts(g).fNValid, c.used[static_cast<std::size_t>(g)]) << c.command;
      EXPECT_EQ(run->fvFlags[static_cast<std::size_t>(g)], c.flags[static_cast<std::size_t>(g)]) << c.command;
    }
  }
}

} // namespace
