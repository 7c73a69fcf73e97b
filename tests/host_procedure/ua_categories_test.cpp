// Category coding of one categorical column: codes in order of first
// occurrence, renumbering ascending, descending and back to data order, and
// the value comparisons that decide what one category is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/math/MCMV.h"
#include "host/procedure/adapter/UACatVarAdapter.h"

namespace {

std::vector<double> Numbers(const UACatVarAdapter& cats) {
  std::vector<double> v;
  for (const OBS& o : cats.Values()) v.push_back(o.GetNumber());
  return v;
}

TEST(UACatVarAdapter, NumericCodesFollowTheRequestedOrder) {
  struct Case {
    UACatOrder order;
    std::vector<double> expected;
  };
  const std::vector<Case> cases = {
      {UACatOrder::Data, {3, -1, 2.5, 0}},
      {UACatOrder::Ascending, {-1, 0, 2.5, 3}},
      {UACatOrder::Descending, {3, 2.5, 0, -1}},
  };
  for (const Case& c : cases) {
    UACatVarAdapter cats;
    for (const double v : {3.0, -1.0, 3.0, 2.5, 0.0, -1.0}) cats.Add(v);
    cats.Add(-0.0);  // the same category as 0
    ASSERT_EQ(cats.Size(), 4);
    cats.Reorder(UACatOrder::Descending);  // any earlier order is forgotten
    cats.Reorder(c.order);
    EXPECT_EQ(Numbers(cats), c.expected);
    for (int code = 0; code < cats.Size(); ++code) {
      EXPECT_EQ(cats.Find(c.expected[static_cast<std::size_t>(code)]), code);
      EXPECT_EQ(cats.Encode(cats.Decode(code)), code);
    }
    EXPECT_EQ(cats.Find(-0.0), cats.Find(0.0));
  }
}

TEST(UACatVarAdapter, StringsIgnoreTrailingBlanksAndTypesDoNotMix) {
  UACatVarAdapter cats(/*isString=*/true);
  EXPECT_EQ(cats.Add("North  "), 0);
  EXPECT_EQ(cats.Add("East"), 1);
  EXPECT_EQ(cats.Add("North"), 0);
  EXPECT_EQ(cats.Add(" North"), 2);  // leading blanks count
  EXPECT_EQ(cats.Add(""), 3);        // an empty string is a value
  EXPECT_EQ(cats.Add(1.0), -1);
  EXPECT_EQ(cats.Find(1.0), -1);
  EXPECT_EQ(cats.Encode(OBS::Numeric(1.0)), -1);
  EXPECT_EQ(cats.Encode(OBS::String("East   ")), 1);
  EXPECT_EQ(cats.Decode(0).GetString(), "North");
  cats.Reorder(UACatOrder::Ascending);
  std::vector<std::string> values;
  for (const OBS& o : cats.Values()) values.push_back(o.GetString());
  EXPECT_EQ(values, (std::vector<std::string>{"", " North", "East", "North"}));
  EXPECT_EQ(cats.Find("North   "), 3);

  UACatVarAdapter numbers;
  EXPECT_EQ(numbers.Add("a"), -1);
  EXPECT_EQ(numbers.Find("a"), -1);
}

TEST(UACatVarAdapter, CodesOutOfRangeDecodeToMissingAndClearForgets) {
  UACatVarAdapter cats;
  cats.Add(7.0);
  EXPECT_TRUE(cats.Decode(-1).IsSystemMissing());
  EXPECT_TRUE(cats.Decode(1).IsSystemMissing());
  EXPECT_EQ(cats.Encode(OBS()), -1);
  cats.Clear();
  EXPECT_EQ(cats.Size(), 0);
  EXPECT_EQ(cats.Find(7.0), -1);
  EXPECT_EQ(cats.Add(8.0), 0);
}

// Past a handful of categories values are found through a hash table; the
// codes must not depend on which way a value is found.
TEST(UACatVarAdapter, ManyCategoriesKeepTheirCodes) {
  UACatVarAdapter numbers;
  UACatVarAdapter strings(/*isString=*/true);
  for (int i = 0; i < 100; ++i) {
    const int v = (i * 37) % 100;  // every value 0..99 once, out of order
    EXPECT_EQ(numbers.Add(static_cast<double>(v) - 50.0), i);
    EXPECT_EQ(strings.Add("s" + std::to_string(v)), i);
  }
  EXPECT_EQ(numbers.Add(-0.0), numbers.Find(0.0));
  EXPECT_EQ(numbers.Size(), 100);
  numbers.Reorder(UACatOrder::Descending);
  strings.Reorder(UACatOrder::Ascending);
  for (int v = 0; v < 100; ++v) {
    EXPECT_EQ(numbers.Find(static_cast<double>(v) - 50.0), 99 - v);
    const int code = strings.Find("s" + std::to_string(v) + "   ");
    ASSERT_GE(code, 0);
    EXPECT_EQ(strings.Decode(code).GetString(), "s" + std::to_string(v));
  }
  EXPECT_EQ(numbers.Find(50.0), -1);
  EXPECT_EQ(strings.Find("s100"), -1);
  EXPECT_EQ(strings.Find("s10"), 2);  // s0 s1 s10 ...
}

} // namespace
