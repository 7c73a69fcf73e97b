// The input adapter over small in-memory data sets: which cases are used
// (listwise deletion, user-missing values of categorical variables, weights
// rounded to whole numbers, the procedure's own test), split groups as runs
// of equal values, categories collected per group and re-coded.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "host/math/MCMV.h"
#include "host/procedure/data/IndependentDataStore.h"
#include "host/procedure/adapter/UAInputAdapter.h"
#include "host/procedure/adapter/UAProcDataSourceIter.h"
#include "host/procedure/adapter/UAVarValidSpecs.h"

namespace {

// System-missing marker used in the data columns below; cases holding it in a used column are
// dropped unless a last pass is asked for.
constexpr double kMiss = MCMV::gMissingValue;

// Every record of one pass over the current group.
std::vector<std::vector<double>> ReadPass(UAProcDataSourceIter& it) {
  std::vector<std::vector<double>> records;
  // Restarts at the first case of the current group, so calling this helper twice reads the same
  // group twice, each time with the codes in force at that moment.
  it.NewPass();
  while (it.HasMore()) {
    const MCCommon::Record* r = it.Next();
    // Next can return null while HasMore still holds (for example after a read failure), so the
    // loop must stop on null as well.
    if (r == nullptr) break;
    // Copies the values out, so the rows stay valid after the iterator moves on to the next
    // record.
    records.emplace_back(r->Values().begin(), r->Values().end());
  }
  return records;
}

// Marks the given values as discrete user-missing values of the store's variable at that column.
void SetUserMissing(IndependentDataStore& data, int column, std::vector<double> values) {
  VEXA_MissingValues missing;
  for (const double v : values) missing.AddDiscrete(OBS::Numeric(v));
  ASSERT_TRUE(data.GetVariable(column)->SetMissingValues(missing));
}

TEST(UAVarValidSpecs, RegistrationMapsVariablesToRecordColumns) {
  UAVarValidSpecs specs;
  // AddVariable returns the record column the variable gets; columns are numbered in the order
  // they are registered.
  EXPECT_EQ(specs.AddVariable(4), 0);
  EXPECT_EQ(specs.AddVariable(2, UAVarKind::Categorical, true), 1);
  // A negative variable index is refused and uses up no column: the weight below still gets column
  // 2.
  EXPECT_EQ(specs.AddVariable(-1), -1);
  // A frequency weight cannot come in through AddVariable; SetWeightVar is the only way, and it
  // allows just one weight.
  EXPECT_EQ(specs.AddVariable(3, UAVarKind::FrequencyWeight), -1);
  EXPECT_EQ(specs.SetWeightVar(3), 2);
  EXPECT_EQ(specs.SetWeightVar(5), -1);  // one weight per record
  const std::vector<int> more{2, 7};
  // Consecutive columns 3 and 4; variable 2 may be registered again and gets a column of its own.
  EXPECT_EQ(specs.AddVariables(more, UAVarKind::Categorical), (std::vector<int>{3, 4}));
  // Five columns in all: variables 4, 2, 3 (the weight), 2 and 7.
  EXPECT_EQ(specs.GetNRecordVars(), 5);
  EXPECT_EQ(specs.GetVEXAVarIndex(3), 2);
  EXPECT_EQ(specs.GetVEXAVarIndex(5), -1);
  EXPECT_EQ(specs.GetRecVarIndex(2), 1);  // the first column of a variable registered twice
  EXPECT_EQ(specs.GetRecVarIndex(9), -1);
  // Column 0 is a scale column, so it has no categorical ordinal; the categorical columns 1, 3 and
  // 4 are numbered 0, 1, 2.
  EXPECT_EQ(specs.GetRecordCatVar(0), -1);
  EXPECT_EQ(specs.GetRecordCatVar(1), 0);
  EXPECT_EQ(specs.GetRecordCatVar(4), 2);
  EXPECT_EQ(specs.GetNCatVars(), 3);
  // Only the third argument of AddVariable sets this flag; AddVariables leaves it false.
  EXPECT_TRUE(specs.GetRecordVars()[1].fbUserMissingValid);
  EXPECT_FALSE(specs.GetRecordVars()[3].fbUserMissingValid);
  // A set that contains a scale column is refused and the recode state stays off.
  EXPECT_FALSE(specs.SetMultRecode({0}));  // a scale column is no key
  EXPECT_FALSE(specs.IsMultRecode());
  EXPECT_TRUE(specs.SetMultRecode({3, 4}));
  EXPECT_TRUE(specs.IsMultRecode());

  // Three variables, so variable 2 (record column 1) exists but variable 4 (record column 0) does
  // not.
  IndependentDataStore data;
  data.AddNumericColumn("a", {1});
  data.AddNumericColumn("b", {1});
  data.AddNumericColumn("c", {1});
  VEXA_ValueLabelMap labels;
  labels.AddPair(OBS::Numeric(1), "one");
  ASSERT_TRUE(data.GetVariable(2)->SetValueLabels(labels));
  // A value that has a label converts to the label, an unlabelled one to its number, and a
  // variable that is not in the dictionary to an empty string.
  EXPECT_EQ(specs.ConvertObsToString(data.Dictionary(), 1, OBS::Numeric(1)), "one");
  EXPECT_EQ(specs.ConvertObsToString(data.Dictionary(), 1, OBS::Numeric(2.5)), "2.5");
  EXPECT_EQ(specs.ConvertObsToString(data.Dictionary(), 0, OBS::Numeric(1)), "");  // variable 4 is not there
}

TEST(UAInputAdapter, ListwiseDeletionAndUserMissingFactorValues) {
  IndependentDataStore data;
  data.AddNumericColumn("y", {1, kMiss, 3, 4, 5, 6});
  data.AddNumericColumn("x", {10, 11, 99, 12, 13, 14});
  data.AddNumericColumn("f", {1, 2, 1, 9, kMiss, 2});
  SetUserMissing(data, 1, {99});
  SetUserMissing(data, 2, {9});

  struct Case {
    bool includeUserMissing;
    std::vector<double> usedY;
    std::vector<double> factorCategories;  // data order
  };
  // Row by row: row 1 has a missing y, row 2 a user-missing x (a scale variable, so always
  // dropped), row 3 a user-missing f (kept only when f takes user-missing values), row 4 a
  // system-missing f; rows 0 and 5 always stay.
  const std::vector<Case> cases = {
      {false, {1, 6}, {1, 2}},
      {true, {1, 4, 6}, {1, 9, 2}},
  };
  for (const Case& c : cases) {
    UAVarValidSpecs specs;
    specs.AddVariable(0);
    specs.AddVariable(1);
    // The factor is record column 2; the third argument decides whether its user-missing value 9
    // is a category.
    const int f = specs.AddVariable(2, UAVarKind::Categorical, c.includeUserMissing);
    UAInputAdapter adapter(data, specs);
    UAProcDataSourceIter it(adapter);
    ASSERT_TRUE(it.NewSplit());
    const auto records = ReadPass(it);
    std::vector<double> ys;
    for (const auto& r : records) ys.push_back(r[0]);
    EXPECT_EQ(ys, c.usedY);
    std::vector<double> cats;
    // Categories are listed in the order their first used case shows them, so 9 sits between 1 and
    // 2.
    for (const OBS& o : adapter.GetRecordCatObs(f)) cats.push_back(o.GetNumber());
    EXPECT_EQ(cats, c.factorCategories);
    // Each used row carries a category code in column 2; decoding it must give back the stored
    // value, and row y−1 is the data row because y equals the row number plus one.
    for (const auto& r : records) {
      EXPECT_EQ(adapter.DecodeCatValue(f, static_cast<int>(r[2])).GetNumber(),
                data.GetNumericValue(static_cast<long long>(r[0]) - 1, 2));
    }
    // With no weight variable every case weighs 1, so the weight sums equal the case counts: for
    // example 2 used and 4 excluded when user-missing values are not taken.
    const UASplitCounts& counts = adapter.GetSplitCounts(0);
    EXPECT_EQ(counts.fNCases, 6);
    EXPECT_EQ(counts.fNValid, static_cast<long long>(c.usedY.size()));
    EXPECT_EQ(counts.fNMissing, 6 - counts.fNValid);
    EXPECT_EQ(counts.fSumWeightsExcluded, static_cast<double>(counts.fNMissing));
    EXPECT_EQ(counts.fSumWeights, static_cast<double>(c.usedY.size()));
    // Without a split file there is one group only.
    EXPECT_FALSE(it.NewSplit());
  }
}

TEST(UAInputAdapter, FrequencyWeightsAreRoundedAndZeroWeightsDropTheCase) {
  // Rounded: 1.4→1, 1.5→2, 0.4→0, 2.6→3, 0.5→1, 4.2→4. Rows with a rounded weight of 0 or less, a
  // missing weight, the user-missing 7 or an infinite weight are dropped: rows 2, 3, 4, 7 and 8.
  const std::vector<double> weights = {1.4, 1.5, 0.4, -2, kMiss, 2.6, 0.5, 7, HUGE_VAL, 4.2};
  IndependentDataStore data;
  data.AddNumericColumn("id", {0, 1, 2, 3, 4, 5, 6, 7, 8, kMiss});  // the last case is incomplete
  data.AddNumericColumn("w", weights);
  SetUserMissing(data, 1, {7});  // a user-missing weight drops the case too
  UAVarValidSpecs specs;
  specs.AddVariable(0);
  // The weight gets its own record column, returned here and read at that position in each record.
  const int w = specs.SetWeightVar(1);
  UAInputAdapter adapter(data, specs);
  UAProcDataSourceIter it(adapter);
  ASSERT_TRUE(it.NewSplit());
  const auto records = ReadPass(it);
  std::vector<double> ids;
  std::vector<double> ws;
  for (const auto& r : records) {
    ids.push_back(r[0]);
    ws.push_back(r[static_cast<std::size_t>(w)]);
  }
  // Sum of the kept weights 1+2+3+1 = 7. Row 9 has a good weight but a missing id, so it counts as
  // missing and adds its rounded weight 4 to the excluded sum.
  EXPECT_EQ(ids, (std::vector<double>{0, 1, 5, 6}));
  EXPECT_EQ(ws, (std::vector<double>{1, 2, 3, 1}));
  EXPECT_EQ(it.GetPassCounts().fNBadWeight, 5);
  EXPECT_EQ(it.GetPassCounts().fSumWeights, 7.0);
  EXPECT_EQ(it.GetPassCounts().fNMissing, 1);
  EXPECT_EQ(it.GetPassCounts().fSumWeightsExcluded, 4.0);
}

TEST(UAInputAdapter, SplitGroupsAreRunsOfEqualValuesWithTheirOwnCategories) {
  IndependentDataStore data;
  data.AddNumericColumn("s", {1, 1, 2, 2, 1, 3, 3});
  // Trailing blanks do not count, so "a  " equals "a" and rows 0 and 1 fall into one group.
  data.AddStringColumn("t", 3, {"a", "a  ", "a", "a", "a", "a", "b"});
  data.AddNumericColumn("f", {5, 6, 6, 6, 7, 8, 8});
  UAVarValidSpecs specs;
  const int f = specs.AddVariable(2, UAVarKind::Categorical);
  UAInputAdapter adapter(data, specs);
  // An unknown variable makes the whole call fail and leaves the adapter without a split file.
  EXPECT_FALSE(adapter.SetSplitFile({0, 9}));  // no variable 9: nothing changes
  EXPECT_FALSE(adapter.GetSplitFile());
  ASSERT_TRUE(adapter.SetSplitFile({0, 1}));
  // Groups are runs of consecutive equal keys, not distinct keys: (1,a) comes back at row 4 as a
  // group of its own.
  ASSERT_EQ(adapter.GetSplitCount(), 5);  // (1,a) (2,a) (1,a) (3,a) (3,b)
  const std::vector<long long> begins = {0, 2, 4, 5, 6};
  for (int g = 0; g < 5; ++g) EXPECT_EQ(adapter.GetSplitBegin(g), begins[static_cast<std::size_t>(g)]);
  EXPECT_EQ(adapter.GetSplitEnd(4), 7);
  // A group's key values come in the order of the split variables; an index past the last group
  // gives an empty list.
  const std::vector<OBS> values = adapter.GetSplitValues(3);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].GetNumber(), 3);
  EXPECT_EQ(values[1].GetString(), "a");
  EXPECT_TRUE(adapter.GetSplitValues(5).empty());

  UAProcDataSourceIter it(adapter);
  const std::vector<std::vector<double>> expected = {{5, 6}, {6}, {7}, {8}, {8}};
  for (int g = 0; g < 5; ++g) {
    ASSERT_TRUE(it.NewSplit());
    EXPECT_EQ(it.GetSplitNumber(), g);
    // DataPass returns the number of used cases in the group; here every case is used, so it
    // equals the group's size.
    EXPECT_EQ(it.DataPass(), adapter.GetSplitEnd(g) - adapter.GetSplitBegin(g));
    std::vector<double> cats;
    // Categories are those of the current group only; f = 6 at row 2 is the first category of
    // group 1 again.
    for (const OBS& o : adapter.GetRecordCatObs(f)) cats.push_back(o.GetNumber());
    EXPECT_EQ(cats, expected[static_cast<std::size_t>(g)]);
  }
  EXPECT_FALSE(it.NewSplit());
  // Later passes find each group's own categories again.
  it.Rewind();
  // Rewind goes back to before the first group, so NewSplit must be called again.
  EXPECT_EQ(it.GetSplitNumber(), -1);
  ASSERT_TRUE(it.NewSplit());
  // Group 0's categories {5, 6} are back without any pass being read, because they were already
  // collected the first time.
  EXPECT_EQ(adapter.GetRecordCatVarSize(f), 2);
  EXPECT_TRUE(adapter.IsCollected(0));
}

TEST(UAInputAdapter, LaterPassesUseTheReorderedCodes) {
  IndependentDataStore data;
  data.AddNumericColumn("f", {2, 3, 1, 3});
  data.AddStringColumn("g", 5, {"b", "a", "c", "a"});
  UAVarValidSpecs specs;
  const int f = specs.AddVariable(0, UAVarKind::Categorical);
  const int g = specs.AddVariable(1, UAVarKind::Categorical);
  const int gAgain = specs.AddVariable(1, UAVarKind::Categorical);  // its own order
  UAInputAdapter adapter(data, specs);
  UAProcDataSourceIter it(adapter);
  ASSERT_TRUE(it.NewSplit());
  const auto first = ReadPass(it);
  // First-pass codes follow first appearance: f 2→0, 3→1, 1→2 and g "b"→0, "a"→1, "c"→2, the same
  // for both columns of g.
  EXPECT_EQ(first[0], (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(first[3], (std::vector<double>{1, 1, 1}));
  ASSERT_TRUE(adapter.ReorderRecordCats(f, UACatOrder::Ascending));
  ASSERT_TRUE(adapter.ReorderRecordCats(g, UACatOrder::Descending));
  ASSERT_TRUE(adapter.ReorderRecordCats(gAgain, UACatOrder::Ascending));
  // After reordering, f ascending gives 1→0, 2→1, 3→2; g descending gives "c"→0, "b"→1, "a"→2;
  // gAgain ascending gives "a"→0, "b"→1, "c"→2. Row 1 (3, "a") thus becomes {2, 2, 0}.
  const auto second = ReadPass(it);
  const std::vector<std::vector<double>> expected = {{1, 1, 1}, {2, 2, 0}, {0, 0, 2}, {2, 2, 0}};
  EXPECT_EQ(second, expected);
  // Encoding ignores trailing blanks and uses g's new descending order; a value that was never
  // seen gives −1.
  EXPECT_EQ(adapter.EncodeRecordCatValue(g, OBS::String("c  ")), 0);
  EXPECT_EQ(adapter.EncodeRecordCatValue(g, OBS::String("z")), -1);
  // GetCatAdapter takes a data variable index, GetCatRecAdapter a record column; for variable 1 it
  // is the adapter of the first column that registered it.
  EXPECT_EQ(adapter.GetCatAdapter(1), adapter.GetCatRecAdapter(g));
  EXPECT_EQ(adapter.GetCatAdapter(0)->Size(), 3);
}

TEST(UAInputAdapter, ScaleColumnsHaveNoCategories) {
  IndependentDataStore data;
  data.AddNumericColumn("x", {1, 2});
  UAVarValidSpecs specs;
  specs.AddVariable(0);
  UAInputAdapter adapter(data, specs);
  // Every categorical query on a scale column gives an empty answer: null, false, no categories,
  // −1, or a system-missing value.
  EXPECT_EQ(adapter.GetCatRecAdapter(0), nullptr);
  EXPECT_EQ(adapter.GetCatAdapter(0), nullptr);
  EXPECT_FALSE(adapter.ReorderRecordCats(0, UACatOrder::Ascending));
  EXPECT_TRUE(adapter.GetRecordCatObs(0).empty());
  EXPECT_EQ(adapter.GetRecordCatVarSize(0), 0);
  EXPECT_EQ(adapter.EncodeRecordCatValue(0, OBS::Numeric(1)), -1);
  EXPECT_TRUE(adapter.DecodeCatValue(0, 0).IsSystemMissing());
  // A string variable registered as a scale variable is never complete.
  IndependentDataStore strings;
  strings.AddStringColumn("s", 1, {"a"});
  // The same specs used over a store whose variable 0 is a string: the case counts as missing and
  // no case is used.
  UAInputAdapter stringAdapter(strings, specs);
  UAProcDataSourceIter it(stringAdapter);
  ASSERT_TRUE(it.NewSplit());
  EXPECT_EQ(it.DataPass(), 0);
  EXPECT_EQ(it.GetPassCounts().fNMissing, 1);
}

// A procedure's test: the dependent in column 0 must not be negative.
class NonNegativeAdapter : public UAInputAdapter {
 public:
  using UAInputAdapter::UAInputAdapter;
  // Counts the calls to ResetValidFlags, which the adapter makes once at each new split group.
  int fNResets = 0;
  int fNRefused = 0;
  void ResetValidFlags() override { ++fNResets; }

 protected:
  // Called with a record's values; a false result drops the case, which is counted as invalid and
  // adds no category.
  bool IsValidCase(std::span<const double> values) override {
    const bool ok = values[0] >= 0;
    fNRefused += ok ? 0 : 1;
    return ok;
  }
};

TEST(UAInputAdapter, CasesRefusedByTheProcedureAddNoCategories) {
  IndependentDataStore data;
  data.AddNumericColumn("y", {1, -1, 2, -3});
  data.AddNumericColumn("f", {10, 20, 30, 40});
  data.AddNumericColumn("s", {1, 1, 2, 2});
  UAVarValidSpecs specs;
  specs.AddVariable(0);
  const int f = specs.AddVariable(1, UAVarKind::Categorical);
  NonNegativeAdapter adapter(data, specs);
  // Split by s: rows 0–1 form group 0 and rows 2–3 group 1; rows 1 and 3 have a negative y.
  ASSERT_TRUE(adapter.SetSplitFile({2}));
  UAProcDataSourceIter it(adapter);
  ASSERT_TRUE(it.NewSplit());
  EXPECT_EQ(adapter.fNResets, 1);
  const auto records = ReadPass(it);
  ASSERT_EQ(records.size(), 1u);
  // The kept record is y = 1 and code 0, and the refused row's f = 20 never became a category.
  EXPECT_EQ(records[0], (std::vector<double>{1, 0}));
  EXPECT_EQ(adapter.GetRecordCatVarSize(f), 1);
  EXPECT_EQ(it.GetPassCounts().fNInvalid, 1);
  ASSERT_TRUE(it.NewSplit());
  EXPECT_EQ(adapter.fNResets, 2);
  EXPECT_EQ(it.DataPass(), 1);
  // In group 1, row 3 is refused, so 30 is the only category and 40 never enters.
  EXPECT_EQ(adapter.GetRecordCatObs(f)[0].GetNumber(), 30);
}

TEST(UAProcDataSourceIter, InitialStateAndEmptyDataSets) {
  UAVarValidSpecs specs;
  specs.AddVariable(0);
  IndependentDataStore empty;
  empty.AddNumericColumn("x", {});
  {
    UAInputAdapter adapter(empty, specs);
    UAProcDataSourceIter it(adapter);
    // A store with no rows reports NoCases before any pass.
    EXPECT_EQ(it.GetInitialState(), UAInitialState::NoCases);
    // A group exists even when it has no cases, so the first NewSplit succeeds and the second does
    // not.
    ASSERT_TRUE(it.NewSplit());  // without split files there is one group, even an empty one
    EXPECT_FALSE(it.HasMore());
    EXPECT_EQ(it.Next(), nullptr);
    EXPECT_FALSE(it.NewSplit());
    ASSERT_TRUE(adapter.SetSplitFile({0}));
    EXPECT_EQ(adapter.GetSplitCount(), 0);
  }
  UAVarValidSpecs badSpecs;
  // The store below has only variable 0, so variable 3 cannot be read.
  badSpecs.AddVariable(3);
  IndependentDataStore data;
  data.AddNumericColumn("x", {1, 2});
  UAInputAdapter adapter(data, badSpecs);
  UAProcDataSourceIter it(adapter);
  EXPECT_EQ(it.GetInitialState(), UAInitialState::ReadFailure);
  // The group still opens; the failure shows when a record is asked for, through a null record and
  // the fail reason.
  ASSERT_TRUE(it.NewSplit());
  EXPECT_EQ(it.Next(), nullptr);
  EXPECT_EQ(it.GetFailReason(), MCCommon::kFailCouldNotRead);
  UAInputAdapter good(data, specs);
  EXPECT_EQ(UAProcDataSourceIter(good).GetInitialState(), UAInitialState::Ok);
}

TEST(UAProcDataSourceIter, TheLastPassVisitsEveryCase) {
  IndependentDataStore data;
  data.AddNumericColumn("y", {1, kMiss, 3});
  UAVarValidSpecs specs;
  specs.AddVariable(0);
  UAInputAdapter adapter(data, specs);
  UAProcDataSourceIter it(adapter);
  ASSERT_TRUE(it.NewSplit());
  EXPECT_EQ(it.Current(), nullptr);
  // Two of the three cases are used; the missing y of row 1 is dropped.
  EXPECT_EQ(it.DataPass(), 2);
  // On the last pass every case is visited, used or not; IsCurrentValid tells them apart and the
  // values come unchanged, missing marker included.
  it.SetLastPass();
  ASSERT_TRUE(it.NewPass());
  std::vector<long long> rows;
  std::vector<bool> valid;
  std::vector<double> values;
  while (const MCCommon::Record* r = it.Next()) {
    EXPECT_EQ(r, it.Current());
    rows.push_back(it.GetCaseIndex());
    valid.push_back(it.IsCurrentValid());
    values.push_back((*r)[0]);
  }
  EXPECT_EQ(rows, (std::vector<long long>{0, 1, 2}));
  EXPECT_EQ(valid, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(values, (std::vector<double>{1, kMiss, 3}));
}

// The tally that explains a group left without cases counts, per variable,
// the cases that EncodeCase would drop for its value: system-missing, and
// user-missing unless a factor takes user-missing values as categories;
// cases dropped by their weight count apart and for nothing else.
TEST(UAInputAdapter, TallyOfMissingValuesFollowsTheEncodingRules) {
  IndependentDataStore data;
  data.AddNumericColumn("y", {1, kMiss, 3, 4, 5, 6});
  data.AddNumericColumn("x", {10, 11, 99, 12, 13, kMiss});
  data.AddNumericColumn("f", {1, 2, 1, 9, kMiss, 2});
  data.AddNumericColumn("w", {1, 1, 0.2, 1, 1, 2});
  SetUserMissing(data, 1, {99});
  SetUserMissing(data, 2, {9});
  for (const bool includeUserMissing : {false, true}) {
    UAVarValidSpecs specs;
    specs.AddVariable(0);
    specs.AddVariable(1);
    specs.AddVariable(2, UAVarKind::Categorical, includeUserMissing);
    specs.AddVariable(1);  // a variable in two roles is counted once
    specs.SetWeightVar(3);
    // The tally needs no iterator and no pass; it works on a const adapter.
    const UAInputAdapter adapter(data, specs);
    const UAMissingTally tally = adapter.TallyMissing(0);
    EXPECT_EQ(tally.fNCases, 6);
    // Row 2 rounds to weight 0 and is counted only as a bad weight. Of the other rows, row 1
    // misses y, row 5 misses x, and f is missing at row 4 and user-missing (9) at row 3.
    EXPECT_EQ(tally.fNBadWeight, 1);  // case 3 (weight 0.2); its x of 99 is not counted
    const std::vector<std::pair<std::string, long long>> expected{
        {"y", 1}, {"x", 1}, {"f", includeUserMissing ? 1 : 2}};
    EXPECT_EQ(tally.fvNMissing, expected);
  }
}

// The first two used cases that agree on the key and the within columns, in
// data order; with runsOnly, a key that comes back after another starts
// afresh, so only repeats within one run count.
TEST(UAInputAdapter, RepeatedCasesAreFoundAmongTheUsedOnes) {
  IndependentDataStore data;
  data.AddNumericColumn("id", {1, 2, 1, 1, 2, 1});
  data.AddNumericColumn("t", {1, 1, 2, 1, 1, 2});
  data.AddNumericColumn("y", {5, 6, 7, 8, 9, 1});
  UAVarValidSpecs specs;
  const int id = specs.AddVariable(0, UAVarKind::Categorical);
  const int t = specs.AddVariable(1, UAVarKind::Categorical);
  specs.AddVariable(2);
  UAInputAdapter adapter(data, specs);
  UAProcDataSourceIter it(adapter);
  ASSERT_TRUE(it.NewSplit());
  // Reads the group once before the search; the count it returns is not used.
  it.DataPass();
  // Searches group 0 with id as the key and t as the within column: (1,1) at row 0 comes back at
  // row 3.
  const auto anywhere = adapter.FindRepeatedCases(0, {id}, {t}, false);
  ASSERT_TRUE(anywhere.has_value());
  EXPECT_EQ(*anywhere, (std::pair<long long, long long>{0, 3}));
  // Runs: (1) (2) (1,1) (2) (1): rows 2 and 3 share id 1 but not t.
  EXPECT_FALSE(adapter.FindRepeatedCases(0, {id}, {t}, true).has_value());
  // Without the within column, the run of rows 2 and 3 repeats its key.
  const auto byKey = adapter.FindRepeatedCases(0, {id}, {}, true);
  ASSERT_TRUE(byKey.has_value());
  EXPECT_EQ(*byKey, (std::pair<long long, long long>{2, 3}));
}

} // namespace
