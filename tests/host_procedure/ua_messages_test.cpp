// The input adapter's notes about cases.
#include <gtest/gtest.h>

#include <vector>

#include "host/procedure/output/MessageSink.h"
#include "host/procedure/adapter/UAInpAdaptMsg.h"

namespace {

TEST(UAInpAdaptMsg, NotesPlainAndForOneSplitGroup) {
  CollectingMessageSink sink;
  const UAInpAdaptMsg messages(sink);
  messages.NoValidCases();
  messages.NoValidCasesSplit({{"region", "North"}, {"year", "2020"}});
  messages.NoValidCasesForSelect();
  ASSERT_EQ(sink.Entries().size(), 3u);
  EXPECT_EQ(sink.Count(MessageLevel::Note), 3);
  EXPECT_EQ(sink.Entries()[0].fText, "There are no valid cases for this analysis.");
  EXPECT_EQ(sink.Entries()[1].fText, "There are no valid cases in split region = North, year = 2020.");
  EXPECT_EQ(sink.Entries()[2].fText, "The active data set has no variables, so no cases can be selected.");
}

} // namespace
