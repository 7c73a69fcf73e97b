// Message texts: placeholder substitution, translation through a catalogue,
// levels and counts, and the canned messages that procedures raise.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "host/procedure/parser/ParserMessage.h"
#include "host/procedure/parser/ParserStrings.h"
#include "host/procedure/data/VexaVarName.h"

namespace {

// A catalogue that gives one key a longer sentence and returns every other key unchanged. This
// lets the test tell a translated message from one that is only substituted.
class FullerSentences final : public ITextCatalogue {
 public:
  // The whole key is compared. Only "GEF has zero df" maps to a different text; any other key,
  // including an empty one, comes back as a copy of itself.
  std::string LookUp(std::string_view key) const override {
    if (key == "GEF has zero df") return "The general estimable function has zero degrees of freedom.";
    return std::string(key);
  }
};

TEST(ParserMessage, SubstitutesPlaceholdersInOnePass) {
  // The expected texts show that substitution is a single left-to-right pass. Each "^n" that has
  // an argument is replaced by it, and the inserted text is not scanned again. That is why the
  // "^2" inside the first argument "A^2" stays literal instead of becoming "B".
  const std::array<std::string_view, 3> args{"A^2", "B", "C"};
  // In this call "^4", which has no argument among the three, disappears from the result, and the
  // trailing lone "^" is kept as written.
  EXPECT_EQ(ParserMessage::SubstituteArguments("^1 and ^2, ^3; ^4^", args), "A^2 and B, C; ^");
  // Traced left to right: "^2" becomes "B" and "^1" becomes "A^2". "^0" and "^6" stay unchanged,
  // so the result is "B" + "A^2" + "^0^6".
  EXPECT_EQ(ParserMessage::SubstituteArguments("^2^1^0^6", args), "BA^2^0^6");
  // An empty template gives an empty text whatever arguments are passed.
  EXPECT_EQ(ParserMessage::SubstituteArguments("", args), "");
}

// Each generic call must add exactly one sink entry at its own level. The template must be looked
// up in the catalogue before its arguments are inserted. The error and warning counters must count
// only their own levels.
TEST(ParserMessage, GenericMessagesAreTranslatedAndCounted) {
  CollectingMessageSink sink;
  FullerSentences catalogue;
  // The catalogue is passed by pointer. The canned suite below builds ParserMessage without one
  // and gets its texts exactly as built.
  ParserMessage messages(sink, &catalogue);
  messages.SetCommandName("KORVEL");
  messages.SetProcedureTitle("Generalized Linear Models");
  EXPECT_EQ(messages.GetProcedureTitle(), "Generalized Linear Models");
  // This template is not a catalogue key, so FullerSentences returns it unchanged and only the ^1
  // and ^2 substitution shows in entry 0.
  messages.GenericError("Repeated factor in effect ^1, subcommand ^2 ...", "a*a", "MODEL");
  // This is the only call whose key the catalogue knows, so the sink receives the full sentence
  // rather than the short key.
  messages.GenericWarning("GEF has zero df");
  // Five arguments fill ^1 to ^5. Because the placeholders are adjacent, the result is "Five
  // 12345" with no separators.
  messages.GenericNote("Five ^1^2^3^4^5", "1", "2", "3", "4", "5");
  messages.GenericError(MessageLocation{3, 7}, "Model effect is opening with ^1, subcommand ^2 ...", "(", "MODEL");
  ASSERT_EQ(sink.Entries().size(), 4u);
  EXPECT_EQ(sink.Entries()[0].fText, "Repeated factor in effect a*a, subcommand MODEL ...");
  EXPECT_EQ(sink.Entries()[0].fLevel, MessageLevel::Error);
  EXPECT_EQ(sink.Entries()[1].fText, "The general estimable function has zero degrees of freedom.");
  EXPECT_EQ(sink.Entries()[1].fLevel, MessageLevel::Warning);
  EXPECT_EQ(sink.Entries()[2].fText, "Five 12345");
  EXPECT_EQ(sink.Entries()[2].fLevel, MessageLevel::Note);
  EXPECT_EQ(sink.Entries()[3].fText, "Model effect is opening with (, subcommand MODEL ... (line 3, column 7)");
  // The two errors are entries 0 and 3, and the warning is entry 1. The note at entry 2 raises
  // neither counter.
  EXPECT_EQ(messages.GetErrorCount(), 2);
  EXPECT_EQ(messages.GetWarningCount(), 1);
  // GetTranslatedText uses the same catalogue. "normal" is not a known key, so it comes back as
  // given.
  EXPECT_EQ(messages.GetTranslatedText("normal"), "normal");
  // The sink counts entries by level on its own, and it must agree with the two errors
  // ParserMessage counted.
  EXPECT_EQ(sink.Count(MessageLevel::Error), 2);
}

// One canned-message row holds three things: the call to make on a ParserMessage, the level it
// must raise and the exact text the sink must receive.
struct CannedCase {
  // A std::function lets each row call a different member with its own argument list.
  std::function<void(ParserMessage&)> fRaise;
  MessageLevel fLevel;
  const char* fText;
};

class CannedMessage : public ::testing::TestWithParam<CannedCase> {};

// Every canned member must produce exactly one entry. That entry must name the command set just
// before the call.
TEST_P(CannedMessage, NamesCommandSubcommandKeywordAndValue) {
  CollectingMessageSink sink;
  // No catalogue is given here, so the expected texts are the built texts with no lookup step.
  ParserMessage messages(sink);
  // Every expected text contains "KORVEL". Leaving out this call would change all of them.
  messages.SetCommandName("KORVEL");
  GetParam().fRaise(messages);
  ASSERT_EQ(sink.Entries().size(), 1u);
  EXPECT_EQ(sink.Entries().front().fLevel, GetParam().fLevel);
  EXPECT_EQ(sink.Entries().front().fText, GetParam().fText);
}

using L = MessageLevel;
INSTANTIATE_TEST_SUITE_P(
    Texts, CannedMessage,
    ::testing::Values(
        CannedCase{[](ParserMessage& m) { m.AbsentDepValue("y", "3"); }, L::Error,
                   "The reference category 3 of the dependent variable y does not occur in the data (command KORVEL)."},
        CannedCase{[](ParserMessage& m) { m.AbsentDepValueSplits("y", "3", "region = North"); }, L::Error,
                   "The reference category 3 of the dependent variable y does not occur in the data of the split "
                   "group region = North (command KORVEL)."},
        CannedCase{[](ParserMessage& m) { m.FileTwoSubCom("CRITERIA INITIAL", "OUTFILE COVB", "est.csv"); }, L::Error,
                   "CRITERIA INITIAL and OUTFILE COVB both name the file est.csv; command KORVEL needs a different "
                   "file for each."},
        CannedCase{[](ParserMessage& m) { m.IgnoredParam("LAGRANGE", "PRINT"); }, L::Warning,
                   "Keyword LAGRANGE in subcommand PRINT of command KORVEL does not apply to this model and is "
                   "ignored."},
        CannedCase{[](ParserMessage& m) { m.IgnoredParamOtherParamValue("WITHINSUBJECT", "SORT", "NO", "REPEATED"); },
                   L::Warning,
                   "Keyword WITHINSUBJECT in subcommand REPEATED of command KORVEL is ignored because SORT = NO."},
        CannedCase{[](ParserMessage& m) { m.IgnoredParamOtherSubcom("COOK", "SAVE", "REPEATED"); }, L::Warning,
                   "Keyword COOK in subcommand SAVE of command KORVEL is ignored because subcommand REPEATED is "
                   "given."},
        CannedCase{[](ParserMessage& m) { m.InvalidParamValue("ANALYSISTYPE", "CRITERIA"); }, L::Error,
                   "Invalid value for keyword ANALYSISTYPE in subcommand CRITERIA of command KORVEL."},
        CannedCase{[](ParserMessage& m) { m.InvalidParamValue("CORRTYPE AR", "REPEATED", "2", {1, 30}); }, L::Error,
                   "Invalid value 2 for keyword CORRTYPE AR in subcommand REPEATED of command KORVEL "
                   "(line 1, column 30)."},
        CannedCase{[](ParserMessage& m) { m.InvalidParamVarName("z", "COMPARE", "EMMEANS"); }, L::Error,
                   "Variable z cannot be used for keyword COMPARE in subcommand EMMEANS of command KORVEL."},
        CannedCase{[](ParserMessage& m) { m.InvalidVarName("3"); }, L::Error,
                   "3 is not a variable of the active data set (command KORVEL)."},
        CannedCase{[](ParserMessage& m) { m.NoSubCom(); }, L::Error,
                   "Command KORVEL has no subcommand; at least one subcommand is required."},
        CannedCase{[](ParserMessage& m) { m.NoTableRequested(); }, L::Warning,
                   "Command KORVEL requests no output table."},
        CannedCase{[](ParserMessage& m) { m.ParamExclAnyOther("NONE", "PRINT"); }, L::Error,
                   "Keyword NONE in subcommand PRINT of command KORVEL cannot be combined with any other keyword."},
        CannedCase{[](ParserMessage& m) { m.ParamExclusive("COVB", "CORB", "OUTFILE"); }, L::Error,
                   "Keywords COVB and CORB in subcommand OUTFILE of command KORVEL exclude each other; give only one "
                   "of them."},
        CannedCase{[](ParserMessage& m) { m.ParamLessOtherParam("MAXITERATIONS", "UPDATECORR", "REPEATED"); },
                   L::Error,
                   "The value of keyword UPDATECORR must not exceed the value of keyword MAXITERATIONS in subcommand "
                   "REPEATED of command KORVEL."},
        CannedCase{[](ParserMessage& m) { m.ParamNeedInteger("SAVE MEANPRED", "SAVE", "2.5"); }, L::Error,
                   "Keyword SAVE MEANPRED in subcommand SAVE of command KORVEL needs an integer, not 2.5."},
        CannedCase{[](ParserMessage& m) { m.ParamNeedNumberList("CONTRAST POLYNOMIAL", "EMMEANS"); }, L::Error,
                   "Keyword CONTRAST POLYNOMIAL in subcommand EMMEANS of command KORVEL needs a list of numbers."},
        CannedCase{[](ParserMessage& m) { m.ParamNeedParamInSubCom("COMPARE", "TABLES", "EMMEANS"); }, L::Error,
                   "Keyword COMPARE in subcommand EMMEANS of command KORVEL needs keyword TABLES in the same "
                   "subcommand."},
        CannedCase{[](ParserMessage& m) {
                     // An empty subcommand name is worded as "the leading specification". With
                     // BoundaryOption::Exclusive, the bound 0.0 is written as "greater than 0",
                     // and the value text "0" is quoted as given.
                     m.ParamValueBreakBdry("trials", "", "0", 0.0, BoundaryOption::Exclusive, true);
                   },
                   L::Error,
                   "The value 0 of keyword trials in the leading specification of command KORVEL is out of range: it "
                   "must be greater than 0."},
        CannedCase{[](ParserMessage& m) { m.ParamValueRepeat("CONTRAST POLYNOMIAL", "EMMEANS", "2"); }, L::Error,
                   "The value 2 is given more than once for keyword CONTRAST POLYNOMIAL in subcommand EMMEANS of "
                   "command KORVEL."},
        CannedCase{[](ParserMessage& m) { m.VarListBadQualOption("ORDER", "UP"); }, L::Error,
                   "Invalid value UP for the variable-list qualifier ORDER (command KORVEL)."},
        CannedCase{[](ParserMessage& m) { m.VarListBadQualOptionSplits("ORDER", "DATA"); }, L::Error,
                   "ORDER = DATA cannot be used while split files are in effect (command KORVEL)."},
        CannedCase{[](ParserMessage& m) { m.VariableBadQualOption("y", "ORDER", "UP"); }, L::Error,
                   "Invalid value UP for qualifier ORDER of variable y (command KORVEL)."},
        CannedCase{[](ParserMessage& m) { m.VariableTwoVarList("Resid", "SAVE"); }, L::Error,
                   "The variable name Resid is used more than once in subcommand SAVE of command KORVEL."},
        CannedCase{[](ParserMessage& m) { m.WrongValueType("OFFSET", "MODEL", "'x'", "a variable name or a number"); },
                   L::Error,
                   "The value 'x' of keyword OFFSET in subcommand MODEL of command KORVEL has the wrong type: a "
                   "variable name or a number is expected."},
        CannedCase{[](ParserMessage& m) { m.WrongValueType("CONTRAST SIMPLE", "EMMEANS"); }, L::Error,
                   "The value given of keyword CONTRAST SIMPLE in subcommand EMMEANS of command KORVEL has the wrong "
                   "type."}));

// Upper-casing changes only the ASCII letters here: the digit, hyphen, space and trailing
// non-ASCII bytes come back unchanged. The comparison checks below ignore letter case but not
// length.
TEST(ParserStrings, CaseAndNames) {
  EXPECT_EQ(GetUpperString("Korvel-1 \xC3\xA9"), "KORVEL-1 \xC3\xA9");
  EXPECT_TRUE(AreStringsEqualCase("Criteria", "CRITERIA"));
  EXPECT_FALSE(AreStringsEqualCase("CRIT", "CRITERIA"));
  // Variable-name comparison ignores trailing blanks only. The next line shows that a leading
  // blank makes the names differ.
  EXPECT_TRUE(AreVarNamesEqualCase("age  ", "AGE"));
  EXPECT_FALSE(AreVarNamesEqualCase(" age", "AGE"));
  EXPECT_EQ(IntegerToString(-12), "-12");
  // The index is joined to the text with an underscore.
  EXPECT_EQ(AppendIndexToString("Mean", 3), "Mean_3");
  // A very small number is written in exponent form, and a whole number is written without a
  // decimal point or fraction.
  EXPECT_EQ(NumberToString(1e-17), "1e-17");
  EXPECT_EQ(NumberToString(95), "95");
}

// Name rules as these cases check them. A name may start with a letter or '@' but not with '_' or
// a digit. It may end in '_' but not in '.'. It may not contain a blank. Its length runs from 1 to
// 64 characters, with 65 refused. The word "to" is refused.
TEST(VexaVarName, Rules) {
  EXPECT_TRUE(VexaVarName::IsValidName("age"));
  EXPECT_TRUE(VexaVarName::IsValidName("@x.1_$"));
  EXPECT_TRUE(VexaVarName::IsValidName("RowType_"));
  EXPECT_FALSE(VexaVarName::IsValidName("_x"));
  EXPECT_FALSE(VexaVarName::IsValidName("x."));
  EXPECT_FALSE(VexaVarName::IsValidName("1x"));
  EXPECT_FALSE(VexaVarName::IsValidName("to"));
  EXPECT_FALSE(VexaVarName::IsValidName(""));
  EXPECT_FALSE(VexaVarName::IsValidName("a b"));
  EXPECT_TRUE(VexaVarName::IsValidName(std::string(64, 'v')));
  EXPECT_FALSE(VexaVarName::IsValidName(std::string(65, 'v')));
  // Comparing VexaVarName values ignores letter case, but names of different length never match.
  EXPECT_EQ(VexaVarName("Age"), VexaVarName("aGE"));
  EXPECT_FALSE(VexaVarName("Age") == VexaVarName("Ages"));
}

} // namespace
