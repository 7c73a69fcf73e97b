/*
 * Tests the record streams. A Record is a fixed run of doubles: reading out of range gives
 * missing, and writing out of range is ignored. MemoryRecordIter and BlockRecordIter are read with
 * HasMore and Next, can be restarted with NewPass, and report errors through GetFailReason.
 * BlockRecordIter cuts one flat block into records of a fixed width and can also hand out runs of
 * records, either copied or in place.
 */
#include <gtest/gtest.h>

#include "host/math/MCMV.h"
#include "host/math/MCBlockRecordIter.h"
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

// The loop also stops on a null record, which is how an injected read failure ends a pass. The sum
// carries across calls: 1 + 2 + 4 = 7 per pass, 14 after two passes.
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
  // Record 0 is read and the read of record 1 fails, so the pass counts 1, sets the fail reason
  // and ends the stream.
  it.FailAtRecord(1);
  double sum = 0.0;
  EXPECT_EQ(CountPass(it, sum), 1);
  EXPECT_EQ(it.GetFailReason(), MCCommon::kFailCouldNotRead);
  EXPECT_FALSE(it.HasMore());
  // -1 turns off the injected failure; the successful NewPass below also clears the fail reason.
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

namespace {

// Records held in one block: one by one, by runs (copied) and in place, the
// same values in every way and every pass; an incomplete last record and a
// width below 1 hold no record.
TEST(BlockRecordIter, ReadsOneByOneByRunsAndInPlace) {
  // Width 2 over 7 values gives 7 / 2 = 3 whole records, {1,2}, {3,4} and {5,6}.
  MCCommon::BlockRecordIter it(2, {1, 2, 3, 4, 5, 6, 7});  // the 7 is half a record
  EXPECT_EQ(it.GetNRecords(), 3);
  for (int pass = 0; pass < 2; ++pass) {
    if (pass > 0) { ASSERT_TRUE(it.NewPass()); }
    const MCCommon::Record* first = it.Next();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ((*first)[0], 1.0);
    EXPECT_EQ((*first)[1], 2.0);
    std::vector<double> values{-1};
    std::vector<std::size_t> ends;
    // NextRecords appends after the existing -1, and ends records each record's end offset in
    // values: here 3.
    EXPECT_EQ(it.NextRecords(1, values, ends), 1);
    EXPECT_EQ(values, (std::vector<double>{-1, 3, 4}));
    EXPECT_EQ(ends, (std::vector<std::size_t>{3}));
    const double* inPlace = nullptr;
    int width = 0;
    // Five records are asked for but only {5,6} remains, so 1 comes back. The pointer addresses
    // the block itself, with width 2.
    EXPECT_EQ(it.NextRecordsInPlace(5, inPlace, width), 1);
    ASSERT_NE(inPlace, nullptr);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(inPlace[0], 5.0);
    EXPECT_EQ(inPlace[1], 6.0);
    EXPECT_FALSE(it.HasMore());
    EXPECT_EQ(it.NextRecordsInPlace(5, inPlace, width), 0);
    EXPECT_EQ(it.Next(), nullptr);
    EXPECT_EQ(it.GetFailReason(), MCCommon::kFailNone);
  }
  it.SetInPlace(false);
  ASSERT_TRUE(it.NewPass());
  const double* values = nullptr;
  int width = 0;
  // With in-place reading turned off, the call returns -1, leaves the pointer null and does not
  // advance, so Next still yields record {1,2}.
  EXPECT_EQ(it.NextRecordsInPlace(5, values, width), -1);
  EXPECT_EQ(values, nullptr);
  EXPECT_EQ(it.Next()->Values()[0], 1.0);  // nothing was read
  // A width below 1 yields no records, whatever the block holds.
  MCCommon::BlockRecordIter none(0, {1, 2});
  EXPECT_EQ(none.GetNRecords(), 0);
  EXPECT_FALSE(none.HasMore());
  EXPECT_EQ(none.Next(), nullptr);
}

// A stream without records in memory says so and reads nothing.
TEST(RecordIterator, NoRecordsInPlaceByDefault) {
  MCCommon::MemoryRecordIter it({MCCommon::Record({1.0})});
  const double* values = nullptr;
  int width = 7;
  // A MemoryRecordIter keeps no block, so the call returns -1, leaves width at 7 and consumes
  // nothing.
  EXPECT_EQ(it.NextRecordsInPlace(4, values, width), -1);
  EXPECT_EQ(width, 7);
  ASSERT_NE(it.Next(), nullptr);
}

} // namespace
