// Messages: composite messages with sublists and split lists, their levels,
// and the message stream shared with the parser's messages.
#include <gtest/gtest.h>

#include <sstream>

#include "host/procedure/output/BpComposite.h"
#include "host/procedure/output/BpError.h"
#include "host/procedure/output/ConsoleMessageSink.h"
#include "host/procedure/parser/ParserMessage.h"
#include "output_fixture.h"

namespace {

// Name and value pairs for split lists. The bracketed patterns in the messages below turn them
// into "region = North, year = 2020".
const std::vector<BpSplitValue> kSplit = {{"region", "North"}, {"year", "2020"}};

TEST(BpComposite, BuildsArgumentsFromPartsSublistsAndSplitLists) {
  // Arguments are numbered in the order they are added: ^1 is "III", ^2 is "a*b", and the split
  // list is argument 3.
  BpComposite m("Type ^1 EF for ^2 has zero df in split [%1 = %2:,^1 = ^2:]3");
  m.Add("III").Add("a*b").SplitList(kSplit).Finish();
  EXPECT_TRUE(m.IsFinished());
  EXPECT_TRUE(m.IsWellFormed());
  EXPECT_EQ(m.Text(nullptr), "Type III EF for a*b has zero df in split region = North, year = 2020");

  BpComposite metric("Metric values ^1 less than number levels split [%1 = %2:,^1 = ^2:]2. Metric = [%1:,^1:]3");
  // Sublist and EndSublist gather the three values into a single argument, argument 3, which the
  // list pattern joins.
  metric.Add("dose").SplitList(kSplit).Sublist().Add("1").Add("2").Add("4").EndSublist().Finish();
  EXPECT_EQ(metric.Text(nullptr),
            "Metric values dose less than number levels split region = North, year = 2020. "
            "Metric = 1, 2, 4");

  BpComposite pairs("Covariates in model [%1=%2:, ^1=^2:]1");
  // Each pair fills %1 and %2 of one list item. Checking the text while the sublist is still open
  // already shows the full list.
  pairs.Sublist().Add({"x", "1.5"}).Add({"z", "2"}); // left open: Finish closes it
  EXPECT_EQ(pairs.Text(nullptr), "Covariates in model x=1.5, z=2");
  pairs.Finish();
  // The whole sublist counts as one argument.
  EXPECT_EQ(pairs.GetArguments().size(), 1u);
  EXPECT_EQ(pairs.Text(nullptr), "Covariates in model x=1.5, z=2");
}

// EndSublist with no open sublist, Add after Finish, and a nested Sublist each leave the message
// marked as not well formed.
TEST(BpComposite, MisuseIsRefusedAndRemembered) {
  BpComposite a("^1");
  a.EndSublist();
  EXPECT_FALSE(a.IsWellFormed());
  BpComposite b("^1 ^2");
  b.Add("x").Finish().Add("y");
  EXPECT_FALSE(b.IsWellFormed());
  // The "y" added after Finish is dropped, so ^2 comes out empty and only "x " is left.
  EXPECT_EQ(b.Text(nullptr), "x ");
  BpComposite c("[%1:,^1:]1");
  c.Sublist().Sublist();
  EXPECT_FALSE(c.IsWellFormed());
}

TEST(BpError, LevelsAndTheSharedStream) {
  EXPECT_EQ(BpError::LevelOf(3), MessageLevel::Error);
  EXPECT_EQ(BpError::LevelOf(2), MessageLevel::Warning);
  EXPECT_EQ(BpError::LevelOf(1), MessageLevel::Note);

  output_fixture::Run run;
  std::ostringstream console;
  ConsoleMessageSink consoleSink(console);
  // This sink is attached in addition to the document that Run attached, so every message reaches
  // both. The console copy carries a level prefix.
  run.fMessages.Attach(consoleSink);
  BpProcedure procedure("Generalized Linear Models", run.fDocument, run.fMessages);

  // The parser's messages and the procedure's share the stream, in order.
  ParserMessage parser(run.fMessages, &run.fDictionary);
  parser.SetCommandName("KORVEL");
  // The key is translated through the dictionary the parser was given, which is why the console
  // shows "The events variable must be numeric.".
  parser.GenericError("Events variable must be numeric...");
  BpPivotTable& table = output_fixture::GoodnessOfFit(procedure);
  BpError(procedure, BpError::LevelOf(2))
      .Show(BpComposite("Error building model for split [%1 = %2:,^1 = ^2:]1...").SplitList(kSplit).Finish());
  // This message is built on the stream with no procedure, and Show is called without Finish. It
  // still reaches the console, the count and the document.
  BpError(run.fMessages, nullptr, MessageLevel::Note).Show(BpComposite("Plain ^1").Add("note"));

  EXPECT_EQ(console.str(),
            "Error: The events variable must be numeric.\n"
            "Warning: An error occurred while the model was built for split region = North, year = 2020.\n"
            "Note: Plain note\n");
  EXPECT_EQ(run.fMessages.GetErrorCount(), 1);
  EXPECT_EQ(run.fMessages.GetWarningCount(), 1);
  EXPECT_EQ(run.fMessages.GetNoteCount(), 1);
  const auto& items = run.fDocument.GetItems();
  // A title comes first, then the parser error, the table, the warning and the note, in the order
  // they were issued.
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].fKind, OutputItemKind::Title);
  EXPECT_EQ(items[1].fLevel, MessageLevel::Error);
  EXPECT_EQ(items[1].fMessage, "The events variable must be numeric.");
  EXPECT_EQ(items[2].fpTable.get(), &table);
  EXPECT_EQ(items[3].fLevel, MessageLevel::Warning);
  EXPECT_EQ(items[4].fMessage, "Plain note");
}

} // namespace
