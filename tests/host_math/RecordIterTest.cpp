#include <gtest/gtest.h>

#include "host/math/MCMV.h"
#include "host/math/MCMemoryRecordIter.h"

namespace {

using MCCommon::MemoryRecordIter;
using MCCommon::Record;

TEST(Record, IndexedAccess) {
  Record r{1.0, MCMV::gMissingValue, 3.5};
  EXPECT_EQ(r.Size(), 3);
  EXPECT_EQ(r[2], 3.5);
  EXPECT_TRUE(MCMV::IsMissing(r[1]));
  EXPECT_TRUE(MCMV::IsMissing(r.Get(3)));
  r.Set(0, 7.0);
  r.Set(5, 1.0);  // ignored
  EXPECT_EQ(r.Get(0), 7.0);
  EXPECT_EQ(r.Values().size(), 3u);
}

int CountPass(MemoryRecordIter& it, double& sum) {
  int n = 0;
  while (it.HasMore()) {
    const Record* r = it.Next();
    if (r == nullptr) break;
    sum += (*r)[0];
    ++n;
  }
  return n;
}

TEST(MemoryRecordIter, PassesOverAllRecordsAgain) {
  MemoryRecordIter it({Record{1.0}, Record{2.0}, Record{4.0}});
  double sum = 0.0;
  EXPECT_EQ(CountPass(it, sum), 3);
  EXPECT_EQ(it.Next(), nullptr);
  EXPECT_EQ(it.GetFailReason(), MCCommon::kFailNone);
  ASSERT_TRUE(it.NewPass());
  EXPECT_EQ(CountPass(it, sum), 3);
  EXPECT_EQ(sum, 14.0);
  EXPECT_EQ(it.GetNPasses(), 2);
}

TEST(MemoryRecordIter, InjectedReadFailureAndRefusedPass) {
  MemoryRecordIter it({Record{1.0}, Record{2.0}, Record{4.0}});
  it.FailAtRecord(1);
  double sum = 0.0;
  EXPECT_EQ(CountPass(it, sum), 1);
  EXPECT_EQ(it.GetFailReason(), MCCommon::kFailCouldNotRead);
  EXPECT_FALSE(it.HasMore());
  it.FailAtRecord(-1);
  it.RefuseNewPass(true);
  EXPECT_FALSE(it.NewPass());
  it.RefuseNewPass(false);
  EXPECT_TRUE(it.NewPass());
  EXPECT_EQ(it.GetFailReason(), MCCommon::kFailNone);
  EXPECT_EQ(CountPass(it, sum), 3);
}

TEST(MemoryRecordIter, EmptyStreamHasNothing) {
  MemoryRecordIter it;
  EXPECT_FALSE(it.HasMore());
  EXPECT_EQ(it.Next(), nullptr);
}

} // namespace
