// The per-split set-up of the procedure's adapter on small data sets:
// category codes and their order, reference categories, the dependent's
// category checks, user-missing factor values, rounded frequency weights,
// split groups, subjects and the reference of a simple contrast.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/settings/QVRErrorCode.h"
#include "host/math/MCMV.h"
#include "proc_adapter_fixture.h"

namespace {

using kvltest::Canned;
using kvltest::Column;
using kvltest::FirstPass;
using kvltest::MakeData;
using QVR::ErrorCode;
using Strings = std::vector<std::string>;
using Rows = std::vector<std::vector<double>>;

// The system-missing value, used to blank single cells.
constexpr double kMiss = MCMV::gMissingValue;

// A host context that splits on region and sets no weight variable.
KVLHostContext SplitByRegion() {
  KVLHostContext host;
  host.fvSplitVars = {Column("region")};
  return host;
}

// Binomial codes are always 0 for the lower value and 1 for the higher, whatever the ORDER. The
// reference code is 1 by default and for LAST, and otherwise follows FIRST or the named value.
TEST(KVLProcAdapterSetup, BinomialCodesAscendWithTheReferenceCategory) {
  struct Case {
    const char* qualifiers;
    int reference;
  };
  const std::vector<Case> cases = {
      {"", 1},
      {"(REFERENCE=LAST)", 1},
      {"(REFERENCE=FIRST)", 0},
      {"(REFERENCE=0)", 0},
      {"(REFERENCE=1)", 1},
      {"(ORDER=DESCENDING REFERENCE=FIRST)", 0},  // the binomial codes always ascend
  };
  const auto data = MakeData(5, {{"binary", {1, 0, 1, 0, 1}}, {"a", {2, 1, 2, 1, 1}}});
  for (const Case& c : cases) {
    const std::string command =
        std::string("KORVEL binary ") + c.qualifiers + " BY a /MODEL a DISTRIBUTION=BINOMIAL";
    const auto run = FirstPass(command, *data);
    ASSERT_EQ(run->fvSetups.size(), 1u) << command;
    const KVLSplitSetup& setup = run->fvSetups[0];
    ASSERT_TRUE(setup.fStatus.IsOK()) << command;
    EXPECT_EQ(setup.fpSettings->GetDepRefCat(), c.reference) << command;
    // The category list does not depend on the qualifiers; only the reference code does.
    EXPECT_EQ(run->Categories(0, 0), (Strings{"0", "1"}));
    // Each record is the dependent's code then a's code, with a=1 coded 0 and a=2 coded 1; the
    // binary values 0 and 1 are their own codes.
    EXPECT_EQ(run->Records(0), (Rows{{1, 1}, {0, 0}, {1, 1}, {0, 0}, {1, 0}})) << command;
  }
}

// The named reference 'no' occurs only in region N. Group S is stopped with InternalError and one
// message naming the group, while group N still sets up.
TEST(KVLProcAdapterSetup, AReferenceValueAbsentFromASplitGroupStopsThatGroup) {
  const auto data = MakeData(4, {}, {{"yshort", {"no", "yes", "nah", "yes"}}, {"region", {"N", "N", "S", "S"}}});
  const char* command = "KORVEL yshort (REFERENCE='no') /MODEL DISTRIBUTION=BINOMIAL";
  const auto split = FirstPass(command, *data, SplitByRegion());
  ASSERT_EQ(split->fvSetups.size(), 2u);
  EXPECT_TRUE(split->fvSetups[0].fStatus.IsOK());
  // 'no' sorts before 'yes' in group N, so the reference takes code 0.
  EXPECT_EQ(split->fvSetups[0].fpSettings->GetDepRefCat(), 0);
  EXPECT_TRUE(split->fvSetups[1].fStatus.IsError());
  EXPECT_EQ(split->fvSetups[1].fStatus.GetCode(), static_cast<uint32_t>(ErrorCode::InternalError));
  ASSERT_EQ(split->fSink.Entries().size(), 1u);
  const auto expected = Canned([](ParserMessage& m) { m.AbsentDepValueSplits("yshort", "no", "region = S"); });
  EXPECT_EQ(split->fSink.Entries()[0].fText, expected.fText);

  // Without split files the same absence stops the only group and uses the plain message form.
  const auto plainData = MakeData(2, {}, {{"yshort", {"nah", "yes"}}});
  const auto plain = FirstPass(command, *plainData);
  EXPECT_EQ(plain->fvSetups[0].fStatus.GetCode(), static_cast<uint32_t>(ErrorCode::InternalError));
  ASSERT_EQ(plain->fSink.Entries().size(), 1u);
  EXPECT_EQ(plain->fSink.Entries()[0].fText,
            Canned([](ParserMessage& m) { m.AbsentDepValue("yshort", "no"); }).fText);
}

// Binomial needs exactly two dependent values and multinomial at least two. The bad inputs give
// three values for binomial, then a single value for binomial and for multinomial.
TEST(KVLProcAdapterSetup, TheDependentMustHaveItsNumberOfValues) {
  struct Case {
    const char* command;
    std::vector<double> y;
    ErrorCode code;
    const char* plain;
    const char* split;
  };
  const std::vector<Case> cases = {
      {"KORVEL binary /MODEL DISTRIBUTION=BINOMIAL", {0, 1, 2}, ErrorCode::BinomialNDepNotTwo,
       "Dependent variable must have two values...", "Dependent variable must have two values for split region = S..."},
      {"KORVEL binary /MODEL DISTRIBUTION=BINOMIAL", {1, 1, 1}, ErrorCode::BinomialNDepNotTwo,
       "Dependent variable must have two values...", "Dependent variable must have two values for split region = S..."},
      {"KORVEL binary /MODEL DISTRIBUTION=MULTINOMIAL", {4, 4, 4}, ErrorCode::MultinomialNDepOne,
       "Dependent variable must have at least two values...",
       "Dependent variable must have at least two values for split region = S..."},
  };
  for (const Case& c : cases) {
    const auto plainData = MakeData(3, {{"binary", c.y}});
    const auto plain = FirstPass(c.command, *plainData);
    ASSERT_EQ(plain->fvSetups.size(), 1u);
    EXPECT_EQ(plain->fvSetups[0].fStatus.GetCode(), static_cast<uint32_t>(c.code)) << c.command;
    ASSERT_EQ(plain->fSink.Entries().size(), 1u);
    EXPECT_EQ(plain->fSink.Entries()[0].fLevel, MessageLevel::Error);
    EXPECT_EQ(plain->fSink.Entries()[0].fText, c.plain);

    // The first group has two values and is set up; the second is not.
    std::vector<double> y = {0, 1};
    // Prepending 0 and 1 as region N's cases gives that group two values, while S gets the row's
    // bad values.
    y.insert(y.end(), c.y.begin(), c.y.end());
    const auto splitData = MakeData(5, {{"binary", y}}, {{"region", {"N", "N", "S", "S", "S"}}});
    const auto split = FirstPass(c.command, *splitData, SplitByRegion());
    ASSERT_EQ(split->fvSetups.size(), 2u);
    EXPECT_TRUE(split->fvSetups[0].fStatus.IsOK()) << c.command;
    EXPECT_EQ(split->fvSetups[1].fStatus.GetCode(), static_cast<uint32_t>(c.code));
    ASSERT_EQ(split->fSink.Entries().size(), 1u);
    // Under split files the failure is issued as a warning naming the group; the plain run issued
    // it as an error.
    EXPECT_EQ(split->fSink.Entries()[0].fLevel, MessageLevel::Warning);
    EXPECT_EQ(split->fSink.Entries()[0].fText, c.split);
  }
}

// ASCENDING and DESCENDING sort the values, numbers by number and strings by text. DATA keeps
// first appearance, so y starts with 2, a with 3 and s with b.
TEST(KVLProcAdapterSetup, MultinomialAndFactorCategoriesFollowTheirOrder) {
  struct Case {
    const char* order;
    Strings dependent;
    Strings factorA;
    Strings factorS;
  };
  const std::vector<Case> cases = {
      {"ASCENDING", {"1", "2", "3"}, {"1", "2", "3"}, {"a", "b", "c"}},
      {"DESCENDING", {"3", "2", "1"}, {"3", "2", "1"}, {"c", "b", "a"}},
      {"DATA", {"2", "1", "3"}, {"3", "1", "2"}, {"b", "a", "c"}},
  };
  auto data = MakeData(4, {{"y", {2, 1, 3, 1}}, {"a", {3, 1, 2, 1}}}, {{"s", {"b", "a", "c", "a"}}});
  // Value labels name categories; they do not order them.
  VEXA_ValueLabelMap labels;
  // Sorted by label, 3 would come before 1; the ASCENDING row still expects 1 first, so labels do
  // not order the codes.
  labels.AddPair(OBS::Numeric(1), "zeta");
  labels.AddPair(OBS::Numeric(3), "alpha");
  ASSERT_TRUE(data->GetVariable(Column("a"))->SetValueLabels(labels));
  for (const Case& c : cases) {
    const std::string command = std::string("KORVEL y (ORDER=") + c.order + ") BY a s (ORDER=" + c.order +
                                ") /MODEL a s a*s DISTRIBUTION=MULTINOMIAL";
    const auto run = FirstPass(command, *data);
    ASSERT_EQ(run->fvSetups.size(), 1u) << command;
    const KVLSplitSetup& setup = run->fvSetups[0];
    ASSERT_TRUE(setup.fStatus.IsOK()) << command;
    const KVLRecordLayout& layout = *run->fpLayout;
    EXPECT_EQ(run->Categories(0, layout.GetDepColumn()), c.dependent) << command;
    EXPECT_EQ(run->Categories(0, layout.GetFactorColumns()[0]), c.factorA) << command;
    EXPECT_EQ(run->Categories(0, layout.GetFactorColumns()[1]), c.factorS) << command;
    // Each factor has three levels, and the interaction a*s counts as a third model effect.
    EXPECT_EQ(setup.fpSettings->GetNDepCats(), 3);
    EXPECT_EQ(setup.fpSettings->GetFactors(), layout.GetFactorColumns());
    EXPECT_EQ(setup.fpSettings->GetFactorSizes(), (std::vector<int32_t>{3, 3}));
    EXPECT_EQ(setup.fpSettings->GetNModelEffects(), 3);
    // Every record holds the codes of its values.
    const Rows records = run->Records(0);
    ASSERT_EQ(records.size(), 4u);
    for (std::size_t r = 0; r < records.size(); ++r) {
      const auto row = static_cast<long long>(r);
      // Reads a record column as a category code, used as an index into the expected list.
      const auto code = [&](int column) {
        return static_cast<std::size_t>(records[r][static_cast<std::size_t>(column)]);
      };
      // Looking up each record's code in the expected order must give back that case's own value,
      // so the codes and the category order agree.
      EXPECT_EQ(c.dependent[code(layout.GetDepColumn())],
                OBS::Numeric(data->GetNumericValue(row, Column("y"))).ToString());
      EXPECT_EQ(c.factorS[code(layout.GetFactorColumns()[1])], std::string(data->GetStringValue(row, Column("s"))));
    }
  }
  // Converting a value to text through the layout uses the value label, so 1 shows as zeta.
  EXPECT_EQ(FirstPass("KORVEL y BY a /MODEL a", *data)->fpLayout->GetVarSpecs().ConvertObsToString(
                data->Dictionary(), 1, OBS::Numeric(1)),
            "zeta");
}

TEST(KVLProcAdapterSetup, UserMissingFactorValuesFollowClassMissing) {
  // Case 2 and case 5 have a=9, declared user-missing below; case 4 has a system-missing, and case
  // 5 also has x missing.
  auto data = MakeData(5, {{"y", {1, 2, 3, 4, 5}}, {"a", {1, 9, 2, kMiss, 9}}, {"x", {1, 1, 1, 1, kMiss}}});
  VEXA_MissingValues missing;
  missing.AddDiscrete(OBS::Numeric(9));
  ASSERT_TRUE(data->GetVariable(Column("a"))->SetMissingValues(missing));
  struct Case {
    const char* missing;
    Rows records;  // y, a code, x
    Strings categories;
  };
  // By default and with EXCLUDE both 9s are dropped, leaving cases 1 and 3. INCLUDE keeps case 2
  // with 9 as a third category, but case 5 still drops because of its missing x.
  const std::vector<Case> cases = {
      {"", {{1, 0, 1}, {3, 1, 1}}, {"1", "2"}},
      {"/MISSING CLASSMISSING=EXCLUDE", {{1, 0, 1}, {3, 1, 1}}, {"1", "2"}},
      {"/MISSING CLASSMISSING=INCLUDE", {{1, 0, 1}, {2, 2, 1}, {3, 1, 1}}, {"1", "2", "9"}},
  };
  for (const Case& c : cases) {
    const std::string command = std::string("KORVEL y BY a WITH x /MODEL a x ") + c.missing;
    const auto run = FirstPass(command, *data);
    EXPECT_EQ(run->Categories(0, 1), c.categories) << command;
    EXPECT_EQ(run->Records(0), c.records) << command;
    // fNMissing counts every case left out: five minus the records kept.
    EXPECT_EQ(run->Adapter().GetSplitCounts(0).fNMissing, 5 - static_cast<long long>(c.records.size()));
  }
}

// 1.4 rounds to 1 and 2.5 to 3, so those cases are kept. 0.4 rounds to 0, and -1 and missing are
// bad, so three cases drop and the weights sum to 4.
TEST(KVLProcAdapterSetup, FrequencyWeightsAreRoundedAndAWeightRoundingToZeroDropsTheCase) {
  const auto data = MakeData(5, {{"y", {1, 2, 3, 4, 5}}, {"w", {1.4, 0.4, 2.5, -1, kMiss}}});
  KVLHostContext host;
  host.fWeightVar = Column("w");
  const auto run = FirstPass("KORVEL y /MODEL", *data, host);
  ASSERT_EQ(run->fvSetups.size(), 1u);
  const int weight = run->fvSetups[0].fpSettings->GetFreqWeightIndex();
  // The weight follows y as record column 1, and each record carries its rounded weight.
  ASSERT_EQ(weight, 1);
  EXPECT_EQ(run->Records(0), (Rows{{1, 1}, {3, 3}}));
  EXPECT_EQ(run->Adapter().GetSplitCounts(0).fNBadWeight, 3);
  EXPECT_EQ(run->Adapter().GetSplitCounts(0).fSumWeights, 4.0);
}

// The region values N, N, S, N, N form three groups, not two. The second run of N is a new group
// whose categories come only from its own cases.
TEST(KVLProcAdapterSetup, SplitGroupsAreRunsInDataOrderWithTheirOwnCategories) {
  const auto data = MakeData(5, {{"y", {1, 2, 3, 4, 5}}, {"a", {2, 1, 3, 1, 2}}},
                             {{"region", {"N", "N", "S", "N", "N"}}});
  const auto run = FirstPass("KORVEL y BY a /MODEL a", *data, SplitByRegion());
  ASSERT_EQ(run->fvSetups.size(), 3u);
  EXPECT_EQ(run->Categories(0, 1), (Strings{"1", "2"}));
  EXPECT_EQ(run->Categories(1, 1), (Strings{"3"}));
  EXPECT_EQ(run->Categories(2, 1), (Strings{"1", "2"}));
  EXPECT_EQ(run->fvSetups[1].fpSettings->GetFactorSizes(), (std::vector<int32_t>{1}));
  // Group 2 holds the last two cases; a=1 and a=2 are coded 0 and 1 within that group alone.
  EXPECT_EQ(run->Records(2), (Rows{{4, 0}, {5, 1}}));
  const std::vector<BpSplitValue> shown = run->Adapter().GetSplitDisplayValues(2);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], (BpSplitValue{"region", "N"}));

  // A group whose every case is left out has nothing to set up.
  const auto sparse = MakeData(3, {{"y", {1, kMiss, 2}}, {"a", {1, 1, 2}}}, {{"region", {"N", "S", "T"}}});
  // Region S has only the case with a missing y. That group is flagged as having no valid cases,
  // yet its status is OK.
  const auto sparseRun = FirstPass("KORVEL y BY a /MODEL a", *sparse, SplitByRegion());
  ASSERT_EQ(sparseRun->fvSetups.size(), 3u);
  EXPECT_TRUE(sparseRun->fvSetups[1].fbNoValidCases);
  EXPECT_TRUE(sparseRun->fvSetups[1].fStatus.IsOK());
  EXPECT_FALSE(sparseRun->fvSetups[2].fbNoValidCases);
}

// By default subjects are coded in ascending order and the records are sorted by subject code, so
// the case with id 10 comes first. With SORT=NO the codes follow first appearance and the records
// stay in data order.
TEST(KVLProcAdapterSetup, SubjectsAreOrderedAndTheirRecordsSortedWhenSortIsOn) {
  const auto data = MakeData(4, {{"y", {1, 2, 3, 4}}, {"a", {1, 2, 1, 2}}, {"id", {20, 10, 20, 30}}});
  struct Case {
    const char* sort;
    Strings subjects;
    Rows records;  // y, a, id code
  };
  const std::vector<Case> cases = {
      {"", {"10", "20", "30"}, {{2, 1, 0}, {1, 0, 1}, {3, 0, 1}, {4, 1, 2}}},
      {"SORT=NO", {"20", "10", "30"}, {{1, 0, 0}, {2, 1, 1}, {3, 0, 0}, {4, 1, 2}}},
  };
  for (const Case& c : cases) {
    const std::string command = std::string("KORVEL y BY a /MODEL a /REPEATED SUBJECT=id ") + c.sort;
    const auto run = FirstPass(command, *data);
    ASSERT_TRUE(run->fvSetups[0].fStatus.IsOK()) << command;
    const int subject = run->fpLayout->GetSubjectColumns()[0];
    EXPECT_EQ(run->Categories(0, subject), c.subjects) << command;
    EXPECT_EQ(run->fvSetups[0].fpSettings->GetSubjects(), (std::vector<int32_t>{subject}));
    EXPECT_EQ(run->fvSetups[0].fpSettings->GetSubjectSizes(), (std::vector<int32_t>{3}));
    EXPECT_EQ(run->Records(0), c.records) << command;
  }
  // A subject that is also a factor has a column of its own.
  const auto both = FirstPass("KORVEL y BY a /MODEL a /REPEATED SUBJECT=a", *data);
  // Using a as both factor and subject gives two separate record columns.
  EXPECT_NE(both->fpLayout->GetSubjectColumns()[0], both->fpLayout->GetFactorColumns()[0]);
}

// SIMPLE(n) names a value of the compared factor and stores that value's code: among a's values 1,
// 2 and 3, 2 gives code 1 and 3 gives code 2. The absent value 7 gives -1 with one warning, and
// plain SIMPLE gives -1 silently.
TEST(KVLProcAdapterSetup, TheSimpleContrastReferenceIsACodeOfTheComparedFactor) {
  const auto data = MakeData(3, {{"y", {1, 2, 3}}, {"a", {3, 1, 2}}});
  struct Case {
    const char* contrast;
    int refCode;
    int nWarnings;
  };
  const std::vector<Case> cases = {
      {"SIMPLE(2)", 1, 0},
      {"SIMPLE(3)", 2, 0},
      {"SIMPLE(7)", -1, 1},
      {"SIMPLE", -1, 0},
  };
  for (const Case& c : cases) {
    const std::string command =
        std::string("KORVEL y BY a /MODEL a /EMMEANS TABLES=a COMPARE=a CONTRAST=") + c.contrast;
    const auto run = FirstPass(command, *data);
    ASSERT_TRUE(run->fvSetups[0].fStatus.IsOK()) << command;
    const auto& emmeans = run->fvSetups[0].fpSettings->GetEmmeans();
    ASSERT_EQ(emmeans.size(), 1u);
    EXPECT_EQ(emmeans[0].fContrastRefCat, c.refCode) << command;
    EXPECT_EQ(emmeans[0].GetCompareFactor(), run->fpLayout->GetFactorColumns()[0]);
    // Only the SIMPLE(7) row expects a warning, and its text is checked below.
    EXPECT_EQ(run->fSink.Count(MessageLevel::Warning), c.nWarnings) << command;
    if (c.nWarnings > 0) {
      EXPECT_EQ(run->fSink.Entries()[0].fText,
                "The reference category 7 of the simple contrast of EMMEANS 1 does not occur in the data; the "
                "contrast uses its default reference category.");
    }
  }
}

} // namespace
