// The input adapter's messages about cases.
#include <gtest/gtest.h>

#include <vector>

#include "host/procedure/output/MessageSink.h"
#include "host/procedure/adapter/UAInpAdaptMsg.h"

namespace {

// Each of the three messages has its own level: Error, Warning, Note.
TEST(UAInpAdaptMsg, NoValidCasesIsAnErrorAndAWarningForOneSplitGroup) {
  CollectingMessageSink sink;
  const UAInpAdaptMsg messages(sink);
  messages.NoValidCases();
  // Split values are written as "name = value" pairs joined by ", ".
  messages.NoValidCasesSplit({{"region", "North"}, {"year", "2020"}});
  messages.NoValidCasesForSelect();
  ASSERT_EQ(sink.Entries().size(), 3u);
  EXPECT_EQ(sink.Entries()[0].fLevel, MessageLevel::Error);
  EXPECT_EQ(sink.Entries()[0].fText, "There are no valid cases for this analysis.");
  EXPECT_EQ(sink.Entries()[1].fLevel, MessageLevel::Warning);
  EXPECT_EQ(sink.Entries()[1].fText, "There are no valid cases in split region = North, year = 2020.");
  EXPECT_EQ(sink.Entries()[2].fLevel, MessageLevel::Note);
  EXPECT_EQ(sink.Entries()[2].fText, "The active data set has no variables, so no cases can be selected.");
}

TEST(UAInpAdaptMsg, CasesLeftOutNameTheVariablesMostFirst) {
  struct Case {
    UAMissingTally fTally;
    bool fbSplit;
    const char* fText;  // nullptr: no message
  };
  const std::vector<BpSplitValue> split{{"region", "North"}};
  // Variables are named from the largest count down, with equal counts keeping their given order
  // (x before z). Zero counts are left out (race), the bad-weight count comes last, and a count of
  // 1 takes "has". A tally with nothing missing writes no message.
  for (const Case& c : {
           Case{{189, 0, {{"age", 4}, {"lwt", 189}, {"race", 0}}}, false,
                "Of the 189 cases, 189 have a missing value of lwt and 4 of age."},
           Case{{5, 2, {{"x", 1}, {"z", 1}, {"w", 3}}}, false,
                "Of the 5 cases, 3 have a missing value of w, 1 of x, 1 of z and 2 have a frequency weight that is "
                "missing or rounds to 0 or less."},
           Case{{1, 0, {{"x", 1}}}, true, "Of the 1 cases of split region = North, 1 has a missing value of x."},
           Case{{3, 0, {{"x", 0}}}, false, nullptr},
       }) {
    CollectingMessageSink sink;
    // Passing split values adds "of split …" after the case count; null leaves it out.
    UAInpAdaptMsg(sink).CasesLeftOut(c.fTally, c.fbSplit ? &split : nullptr);
    if (c.fText == nullptr) {
      EXPECT_TRUE(sink.Entries().empty());
      continue;
    }
    ASSERT_EQ(sink.Entries().size(), 1u);
    EXPECT_EQ(sink.Entries()[0].fLevel, MessageLevel::Note);
    EXPECT_EQ(sink.Entries()[0].fText, c.fText);
  }
}

} // namespace
