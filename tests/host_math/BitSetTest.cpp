/*
 * Tests MCBitSet, a set of flags indexed from 0 to Size − 1. The tests cover setting single bits
 * and ranges, counting and listing members, and walking them with NextIn. They also cover resizing
 * with a fill value, appending, taking subsets and comparing two sets with IsNewFalse.
 */
#include <vector>

#include <gtest/gtest.h>

#include "host/math/MCBitSet.h"

namespace {

TEST(BitSet, SetRangeCountAndMembers) {
  MCBitSet s(130);
  EXPECT_EQ(s.Size(), 130);
  EXPECT_EQ(s.InSet(), 0);
  s.Set(0);
  // Sets bits 60 through 69; together with bits 0 and 129 that makes the 12 members counted below.
  s.SetRange(60, 10);  // across the first word boundary
  s.Set(129);
  s.Set(130);  // outside: ignored
  s.Set(-1);
  EXPECT_EQ(s.InSet(), 12);
  EXPECT_TRUE(s.IsIn(63) && s.IsIn(64) && s.IsIn(69));
  EXPECT_FALSE(s.IsIn(70) || s.IsIn(130) || s.IsIn(-1));
  // The range 55 to 64 holds members 60 to 64, so the count is 5.
  EXPECT_EQ(s.InRange(55, 10), 5);
  std::vector<int> members;
  EXPECT_EQ(s.InRangeS(68, 100, members), 3);
  EXPECT_EQ(members, (std::vector<int>{68, 69, 129}));
  std::vector<int> walked;
  for (int i = s.NextIn(0); i >= 0; i = s.NextIn(i + 1)) walked.push_back(i);
  EXPECT_EQ(walked.size(), 12u);
  EXPECT_EQ(walked.back(), 129);
  s.Set(64, false);
  EXPECT_EQ(s.InSet(), 11);
}

TEST(BitSet, ResizeKeepsFlagsAndFillsNewOnes) {
  MCBitSet s(3);
  s.Set(1);
  // Bits 3 to 69 are new and set (67 of them), plus bit 1, for 68.
  s.Resize(70, true);
  EXPECT_EQ(s.InSet(), 68);
  EXPECT_FALSE(s.IsIn(0));
  s.Resize(2);
  EXPECT_EQ(s.InSet(), 1);
  s.Resize(100);  // shrunk bits must not come back
  EXPECT_EQ(s.InSet(), 1);
  s.Clear();
  EXPECT_EQ(s.Size(), 100);
  EXPECT_EQ(s.InSet(), 0);
}

TEST(BitSet, AppendSubsetAndIsNewFalse) {
  MCBitSet fit(3);
  fit.Set(0);
  fit.Set(2);
  MCBitSet constraints(2, true);
  MCBitSet joined = fit;
  // fit gives 1 0 1, then two set constraint bits and one unset bit, so bits 2 to 5 read 1 1 1 0.
  joined.Append(constraints);
  joined.Append(false);
  EXPECT_EQ(joined.Size(), 6);
  EXPECT_EQ(joined.GetSubset(2, 4), [] {
    MCBitSet e(4);
    e.SetRange(0, 3);
    return e;
  }());
  joined.Append(joined);  // self-append
  EXPECT_EQ(joined.Size(), 12);
  EXPECT_EQ(joined.InSet(), 8);

  MCBitSet initial(4, true);
  MCBitSet current(4, true);
  EXPECT_FALSE(current.IsNewFalse(initial));
  current.Set(2, false);
  EXPECT_TRUE(current.IsNewFalse(initial));
  EXPECT_FALSE(initial.IsNewFalse(current));  // gaining a member is not a loss
  EXPECT_TRUE(MCBitSet(2, true).IsNewFalse(initial));  // shorter: missing positions are false
}

} // namespace
