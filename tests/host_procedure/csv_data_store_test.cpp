// The data store behind a data file: columns and variables made together,
// cases added and read in passes, values set within their type and width.
#include <gtest/gtest.h>

#include "host/math/MCMV.h"
#include "host/procedure/data/IndependentDataStore.h"
#include "host/procedure/data/VEXA_Case.h"
#include "host/procedure/data/VEXA_InputCaseIterator.h"

namespace {

// Builds one store step by step, so each expected column index depends on the calls before it. The
// refused calls add nothing, so x is 0, s is 1, new is 2 and label is 3, and ColumnCount of 4
// confirms that no refusal left a column behind.
TEST(DataStore, ColumnsCasesAndTheirChecks) {
  IndependentDataStore data;
  EXPECT_EQ(data.AddNumericColumn("x", {1, 2, 3}), 0);
  EXPECT_EQ(data.CaseCount(), 3);
  EXPECT_EQ(data.AddNumericColumn("y", {1, 2}), -1);           // wrong length
  EXPECT_EQ(data.AddStringColumn("s", 2, {"a", "bcd", "e"}), -1); // wider than the width
  // "X" is refused although the existing column is "x", so names are expected to clash regardless
  // of letter case.
  EXPECT_EQ(data.AddNumericColumn("X", {4, 5, 6}), -1);         // name taken
  EXPECT_EQ(data.AddStringColumn("s", 3, {"a", "bcd", "e"}), 1);
  // A variable added after cases exist gets a value for each of the three cases: system-missing
  // for a numeric variable, an empty string for a string variable.
  EXPECT_EQ(data.AddVariable("new", VEXA_VarType::Numeric), 2);
  EXPECT_EQ(data.AddVariable("label", VEXA_VarType::String, 4), 3);
  EXPECT_EQ(data.AddVariable("1bad", VEXA_VarType::Numeric), -1);
  EXPECT_EQ(data.ColumnCount(), 4);
  EXPECT_EQ(data.GetNumericValue(1, 2), MCMV::gMissingValue);
  EXPECT_EQ(data.GetStringValue(1, 3), "");

  // The case index comes first and the column second: (1, 2) is the second case of the column new.
  EXPECT_TRUE(data.SetColumnValue(1, 2, 7.5));
  EXPECT_TRUE(data.SetColumnValue(2, 3, "four"));
  EXPECT_FALSE(data.SetColumnValue(2, 3, "fiver")); // wider than 4
  EXPECT_FALSE(data.SetColumnValue(0, 3, 1.0));     // a number in a string column
  EXPECT_FALSE(data.SetColumnValue(0, 0, "1"));     // a string in a numeric column
  EXPECT_FALSE(data.SetColumnValue(3, 0, 1.0));     // no such case
  EXPECT_EQ(data.GetNumericValue(1, 2), 7.5);
  EXPECT_EQ(data.GetStringValue(2, 3), "four");
  // Reading a column with the getter of the other type, or with a negative case index, gives the
  // missing value or an empty string rather than failing.
  EXPECT_EQ(data.GetNumericValue(0, 1), MCMV::gMissingValue); // other type
  EXPECT_EQ(data.GetStringValue(0, 0), "");
  EXPECT_EQ(data.GetNumericValue(-1, 0), MCMV::gMissingValue);
  EXPECT_TRUE(data.NumericColumn(1).empty());
  EXPECT_EQ(data.StringColumn(1).size(), 3u);

  // A case initialized from the store's dictionary has one typed slot per column, 4 here, and each
  // slot starts missing. Its setters apply the same type and index checks as the store's setters.
  VEXA_Case c;
  c.InitCase(data.Dictionary());
  ASSERT_EQ(c.Size(), 4);
  EXPECT_EQ(c.GetNumericValue(0), MCMV::gMissingValue);
  EXPECT_TRUE(c.SetColumnValue(0, 9.0));
  EXPECT_TRUE(c.SetColumnValue(1, "zz"));
  EXPECT_FALSE(c.SetColumnValue(1, 2.0));
  EXPECT_FALSE(c.SetColumnValue(0, "9"));
  EXPECT_FALSE(c.SetColumnValue(4, 1.0));
  // The case is appended as case index 3. Column 2 was never set in the case, so it reads back as
  // missing.
  EXPECT_TRUE(data.AddCase(c));
  EXPECT_EQ(data.CaseCount(), 4);
  EXPECT_EQ(data.GetNumericValue(3, 0), 9.0);
  EXPECT_EQ(data.GetStringValue(3, 1), "zz");
  EXPECT_EQ(data.GetNumericValue(3, 2), MCMV::gMissingValue);

  // The case accepts the 7-byte text although label was declared 4 wide. The width is checked only
  // when the store takes the case.
  EXPECT_TRUE(c.SetColumnValue(3, "toolong"));
  EXPECT_FALSE(data.AddCase(c)); // wider than the column
  // A case initialized from an empty data source has fewer slots than the store has columns, so
  // the store refuses it. A count of 4 shows that neither refused add appended a row.
  VEXA_Case shorter;
  shorter.InitCase(VEXA_DataSource());
  EXPECT_FALSE(data.AddCase(shorter));
  EXPECT_EQ(data.CaseCount(), 4);
}

TEST(DataStore, CaseIteratorPassesInDataOrder) {
  IndependentDataStore data;
  data.AddNumericColumn("x", {10, 20, 30});
  data.AddStringColumn("s", 1, {"a", "b", "c"});
  VEXA_InputCaseIterator cases(data);
  EXPECT_EQ(cases.CaseIndex(), -1);
  EXPECT_EQ(cases.GetNumericValue(0), MCMV::gMissingValue); // no current case yet
  for (int pass = 0; pass < 2; ++pass) {
    std::string seen;
    double sum = 0;
    while (cases.NextCase()) {
      sum += cases.GetNumericValue(0);
      seen += cases.GetStringValue(1);
    }
    EXPECT_EQ(sum, 60);
    EXPECT_EQ(seen, "abc");
    EXPECT_FALSE(cases.NextCase());
    EXPECT_EQ(cases.CaseIndex(), 3);
    cases.Reset();
  }

  IndependentDataStore empty;
  VEXA_InputCaseIterator none(empty);
  EXPECT_FALSE(none.NextCase());
}

} // namespace
