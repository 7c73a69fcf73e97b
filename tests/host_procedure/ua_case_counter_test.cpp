// The host's case counter, which the record listener advances.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/procedure/adapter/UACaseCounter.h"

namespace {

// The counter becomes active on a positive count. Other negatives are ignored and not passed to
// the observer. -1 resets the count to 0, ends activity and is passed on, so the observer sees 10
// and -1 but not -5.
TEST(UACaseCounter, CountsAndResets) {
  UACaseCounter counter;
  std::vector<std::int64_t> seen;
  counter.SetObserver([&seen](std::int64_t n) { seen.push_back(n); });
  EXPECT_FALSE(counter.IsActive());
  counter.CASCTR(10);
  EXPECT_TRUE(counter.IsActive());
  EXPECT_EQ(counter.GetCount(), 10);
  counter.CASCTR(-5);  // no meaning: ignored
  EXPECT_EQ(counter.GetCount(), 10);
  counter.CASCTR(-1);
  EXPECT_FALSE(counter.IsActive());
  EXPECT_EQ(counter.GetCount(), 0);
  EXPECT_EQ(seen, (std::vector<std::int64_t>{10, -1}));
}

} // namespace
