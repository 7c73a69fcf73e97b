// Columns that come from memory rather than from a data file: read in place
// until the first write, and given the format a data file would have given.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/math/MCMV.h"
#include "host/procedure/data/IndependentDataStore.h"
#include "host/procedure/data/NumericColumnFormat.h"
#include "host/procedure/data/VEXA_Case.h"

namespace {

TEST(MemoryColumns, ABorrowedColumnIsReadInPlaceAndCopiedOnTheFirstWrite) {
  auto values = std::make_shared<std::vector<double>>(std::vector<double>{1.5, MCMV::gMissingValue, 3.0});
  std::weak_ptr<std::vector<double>> watch = values;
  {
    IndependentDataStore data;
    EXPECT_EQ(data.AddBorrowedNumericColumn("x", *values, values), 0);
    EXPECT_EQ(data.AddBorrowedNumericColumn("y", std::span<const double>(values->data(), 2), values), -1);
    EXPECT_EQ(data.AddBorrowedNumericColumn("X", *values, values), -1); // name taken
    EXPECT_EQ(data.NumericColumn(0).data(), values->data());
    EXPECT_EQ(data.GetNumericValue(1, 0), MCMV::gMissingValue);
    EXPECT_EQ(data.GetNumericValue(2, 0), 3.0);
    values.reset();
    EXPECT_FALSE(watch.expired()); // the store keeps the memory alive

    EXPECT_TRUE(data.SetColumnValue(2, 0, 9.0));
    EXPECT_EQ(data.GetNumericValue(2, 0), 9.0);
    EXPECT_TRUE(watch.expired()); // the copy is the store's own; the source is released
    EXPECT_EQ(data.GetNumericValue(0, 0), 1.5);
  }

  // Appending a case copies the column first; the source stays as it was.
  const std::vector<double> source{4.0, 5.0};
  IndependentDataStore data;
  EXPECT_EQ(data.AddBorrowedNumericColumn("z", source, nullptr), 0);
  VEXA_Case extra;
  extra.InitCase(data.Dictionary());
  extra.SetColumnValue(0, 6.0);
  EXPECT_TRUE(data.AddCase(extra));
  EXPECT_EQ(data.CaseCount(), 3);
  EXPECT_EQ(data.GetNumericValue(2, 0), 6.0);
  EXPECT_EQ(source, (std::vector<double>{4.0, 5.0}));
}

TEST(MemoryColumns, TheFormatShowsTheValuesAsADataFileWould) {
  struct Case {
    std::vector<double> fvValues;
    int fWidth;
    int fDecimals;
  };
  const std::vector<Case> cases{
      {{1, 2, 3}, 8, 0},                                  // whole numbers
      {{0.5, 12.25, -3}, 8, 2},                           // the most decimals written
      {{MCMV::gMissingValue, 2}, 8, 0},                   // missing counts for nothing
      {{123456789012.0, 1}, 12, 0},                       // wider than 8
      {{0.1 + 0.2}, 18, 16},                              // needs 17 decimals: 16 at most
      {{-1234567.5}, 10, 1},
      {{}, 8, 0},
  };
  for (const Case& c : cases) {
    const VEXA_Format format = NumericColumnFormat(c.fvValues);
    EXPECT_EQ(format.fType, VEXA_FormatType::F);
    EXPECT_EQ(format.fWidth, c.fWidth) << c.fvValues.size();
    EXPECT_EQ(format.fDecimals, c.fDecimals) << c.fvValues.size();
    EXPECT_TRUE(format.IsValid());
  }
}

} // namespace
