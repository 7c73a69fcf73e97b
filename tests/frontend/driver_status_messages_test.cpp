// The status-to-message table of the driver: plain and split forms, their
// levels, the arguments and the codes that issue nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/driver/KVLStatusMessages.h"
#include "host/procedure/output/FacSTDictionary.h"
#include "host/procedure/output/TextFormat.h"

namespace {

using QVR::ErrorCode;
using QVR::QVRStatus;

// The split values every split-form expectation is built from; SplitText appends them as the last
// argument, so the bracketed list placeholder in each split key is filled from these two pairs.
const std::vector<BpSplitValue> kSplit{{"region", "North"}, {"year", "2020"}};

// What one report leaves behind: the entries the sink collected and the flag ReportStatus
// returned.
struct Issued {
  std::vector<CollectingMessageSink::Entry> fvEntries;
  bool fbEstimatesShown = false;
};

// Reports one status without a catalogue (the keys are the texts).
Issued Report(const QVRStatus& status, bool split, KVLStatusDetails details = {}) {
  // A fresh sink and reporter per call keeps the entries of one case out of the next.
  CollectingMessageSink sink;
  KVLStatusMessages messages(sink, nullptr);
  // SetSplit is called even for plain reports, with the same kSplit values, so the plain and split
  // runs differ only in the flag.
  messages.SetSplit(split, kSplit);
  Issued out;
  // The return value says whether estimates are still shown after this status; the table's
  // fbEstimatesShown is compared against it.
  out.fbEstimatesShown = messages.ReportStatus(status, details);
  out.fvEntries = sink.Entries();
  return out;
}

// The split list is appended after any caller arguments, so in a key with one argument of its own
// (^1) the list becomes the second argument. That is why the InvalidRecordsForLinkFunction key
// closes its list with ]2 while the table's keys close with ]1.
std::string SplitText(std::string_view key, std::vector<TextArgument> args = {}) {
  args.push_back(SplitListArgument(kSplit));
  return FormatText(key, args);
}

// One row of the table: the code, whether the status is raised as a warning, the expected plain
// and split texts, and what ReportStatus should return.
struct TableCase {
  ErrorCode fCode;
  bool fbWarning;
  const char* fPlain;
  const char* fSplit;
  bool fbEstimatesShown;
};

// Each code is reported twice, once plain and once under split files. The plain level follows the
// status's warning flag, so CantBuildModel appears twice to show that the flag changes the text as
// well as the level.
TEST(DriverStatusMessages, EachCodeHasItsPlainAndSplitText) {
  // Only the step-halving, separation, log-likelihood, singular-Hessian and Hessian-convergence
  // rows expect estimates to be shown; every other row expects false.
  const std::vector<TableCase> cases{
      {ErrorCode::InvalidSettings, false, "Component Settings are invalid...",
       "Component Settings are invalid for split [%1 = %2:,^1 = ^2:]1...", false},
      {ErrorCode::CantBuildModel, false, "Error building model...", "Error building model for split [%1 = %2:,^1 = ^2:]1...",
       false},
      {ErrorCode::CantBuildModel, true, "Warning building model...",
       "Warning building model for split [%1 = %2:,^1 = ^2:]1...", false},
      {ErrorCode::StepHalvingProblem, true, "Max number of step-halving reached ...",
       "Max number of step-halving reached for split [%1 = %2:,^1 = ^2:]1 ...", true},
      {ErrorCode::QuasiCompleteSeparation, true, "A quasi-complete separation may exist in the data.",
       "A quasi-complete separation may exist in the data for split [%1 = %2:,^1 = ^2:]1 ...", true},
      {ErrorCode::CompleteSeparation, true, "The log likelihood value is approaching zero.",
       "The log likelihood value is approaching zero for split [%1 = %2:,^1 = ^2:]1 ...", true},
      {ErrorCode::SingularHessian, true, "An unexpected singularity in the Hessian matrix was encountered.",
       "An unexpected singularity in the Hessian matrix was encountered for split [%1 = %2:,^1 = ^2:]1 ...", true},
      {ErrorCode::HessianConvergenceNotMet, true, "Convergence was achieved, but no Hessian convergence ...",
       "Convergence achieved, no Hessian in split [%1 = %2:,^1 = ^2:]1 ...", true},
      {ErrorCode::PearsonChiSquareIsZero, false, "The scale parameter is estimated to be zero...",
       "The scale parameter is estimated to be zero for split [%1 = %2:,^1 = ^2:]1 ...", false},
      {ErrorCode::CorrFixedNumberOutRange, false,
       "The specified list of numbers defining a fixed working correlation matrix is invalid.",
       "The specified list of numbers defining a fixed working correlation matrix is invalid for split file [%1 = "
       "%2:,^1 = ^2:]1.",
       false},
      {ErrorCode::OutputFileError, false, "Output file error...", "Output file error for split [%1 = %2:,^1 = ^2:]1...",
       false},
      // A code without a text of its own.
      {ErrorCode::DivideByZero, false, "Internal error ...", "Internal error for split [%1 = %2:,^1 = ^2:]1 ...", false},
  };
  for (const TableCase& c : cases) {
    // Tags any failure with the numeric code, since one loop body runs for all rows.
    SCOPED_TRACE(static_cast<int>(c.fCode));
    const QVRStatus status(c.fCode, c.fbWarning);

    const Issued plain = Report(status, false);
    // ASSERT rather than EXPECT because the lines below index entry 0.
    ASSERT_EQ(plain.fvEntries.size(), 1u);
    EXPECT_EQ(plain.fvEntries[0].fText, c.fPlain);
    EXPECT_EQ(plain.fvEntries[0].fLevel, c.fbWarning ? MessageLevel::Warning : MessageLevel::Error);
    EXPECT_EQ(plain.fbEstimatesShown, c.fbEstimatesShown);

    // Under split files every message is a warning that names the group.
    const Issued split = Report(status, true);
    ASSERT_EQ(split.fvEntries.size(), 1u);
    // The expected split text is formatted from the same key with the kSplit list, so the
    // placeholder comes out filled with the group's values.
    EXPECT_EQ(split.fvEntries[0].fText, SplitText(c.fSplit));
    EXPECT_EQ(split.fvEntries[0].fLevel, MessageLevel::Warning);
  }
}

// The default status, two codes raised as warnings, one raised as an error, and a cancellation
// must all stay silent in both modes. The code is streamed so that a failure names the status.
TEST(DriverStatusMessages, OkSignalCodesAndCancellationIssueNothing) {
  for (const QVRStatus& status : {QVRStatus(), QVRStatus(ErrorCode::LMatrixEmpty, true),
                                  QVRStatus(ErrorCode::LoopIterLargeMaxIter, false),
                                  QVRStatus(ErrorCode::PerfectFit, true), QVRStatus::Cancelled()}) {
    EXPECT_TRUE(Report(status, false).fvEntries.empty()) << status.GetCode();
    EXPECT_TRUE(Report(status, true).fvEntries.empty()) << status.GetCode();
  }
}

// The details and status parameters fill the texts: a link name, a history flag that picks between
// two texts, a working correlation type, and an emmeans request index.
TEST(DriverStatusMessages, ArgumentsNameLinkStructureAndRequest) {
  KVLStatusDetails details;
  details.fLink = QVR::LinkType::Logit;
  EXPECT_EQ(Report(QVRStatus(ErrorCode::MeanForLinkOutOfRange, false), false, details).fvEntries[0].fText,
            "The mean estimate is out of range for the logit link function...");
  // Under split files the link name is the caller's argument and the split list follows it.
  EXPECT_EQ(Report(QVRStatus(ErrorCode::InvalidRecordsForLinkFunction, false), true, details).fvEntries[0].fText,
            SplitText("There is at least one invalid case in the last iteration ^1 for split file [%1 = %2:,^1 = ^2:]2 ...",
                      {"logit"}));

  // 130073 has a text for a fit with an iteration history and one without.
  details.fbMainHistoryHasRows = true;
  // Same code and link; only fbMainHistoryHasRows changes, and it picks the text.
  EXPECT_EQ(Report(QVRStatus(ErrorCode::AllInvalidRecordsForLinkFunction, false), false, details).fvEntries[0].fText,
            "All cases are invalid with link logit...");
  details.fbMainHistoryHasRows = false;
  EXPECT_EQ(Report(QVRStatus(ErrorCode::AllInvalidRecordsForLinkFunction, false), false, details).fvEntries[0].fText,
            "All cases are invalid with link logit no history...");

  // AR1 is written as AR(1).
  details.fWorkCorr = QVR::WorkCorrType::AR1;
  EXPECT_EQ(Report(QVRStatus(ErrorCode::NotEqualSpacedWSEffect, false), false, details).fvEntries[0].fText,
            "The within-subject effect is not equally spaced for type AR(1)...");
  details.fWorkCorr = QVR::WorkCorrType::MDependent;
  // For MDependent the order in fMDependent is written before "-dependent", so 3 gives
  // "3-dependent".
  details.fMDependent = 3;
  EXPECT_EQ(Report(QVRStatus(ErrorCode::NotEqualSpacedWSEffect, false), false, details).fvEntries[0].fText,
            "The within-subject effect is not equally spaced for type 3-dependent...");

  QVRStatus emmeans(ErrorCode::OneCategCompareFactor, false);
  // Integer parameter 0 holds the request index; a value of 1 is shown as "request number 2", so
  // the text counts from one.
  emmeans.SetIntParam(0, 1);
  EXPECT_EQ(Report(emmeans, false).fvEntries[0].fText,
            "The compared factor has at most one level on estimated marginal means request number 2...");
}

// This code keeps its plain text under split files and names no group, yet it is still issued at
// Warning level.
TEST(DriverStatusMessages, PlciProblemHasNoSplitForm) {
  const Issued split = Report(QVRStatus(ErrorCode::PLCINoDataTransNumericalProblem, true), true);
  ASSERT_EQ(split.fvEntries.size(), 1u);
  EXPECT_EQ(split.fvEntries[0].fText, "Numerical problem when PLCI and no data transformation.");
  EXPECT_EQ(split.fvEntries[0].fLevel, MessageLevel::Warning);
}

// ReportWarnings issues one message per listed status. It returns true when any of them is a code
// that keeps estimates shown, as QuasiCompleteSeparation does.
TEST(DriverStatusMessages, WarningListReportsEachAndTellsWhetherEstimatesAreShown) {
  CollectingMessageSink sink;
  KVLStatusMessages messages(sink, nullptr);
  const QVR::QVRWarningList plain{QVRStatus(ErrorCode::DevianceChiSquareIsZero, true)};
  EXPECT_FALSE(messages.ReportWarnings(plain, {}));
  const QVR::QVRWarningList withSeparation{QVRStatus(ErrorCode::QuasiCompleteSeparation, true),
                                           QVRStatus(ErrorCode::DevianceChiSquareIsZero, true)};
  EXPECT_TRUE(messages.ReportWarnings(withSeparation, {}));
  // The sink is shared by both calls, so three entries are one from the first list plus two from
  // the second.
  EXPECT_EQ(sink.Entries().size(), 3u);
}

// With a catalogue the keys are looked up. The split list comes out as "name = value" pairs joined
// by ", ", and the procedure name set on the catalogue appears in the continue message.
TEST(DriverStatusMessages, CatalogueGivesTheReadersText) {
  FacSTDictionary catalogue;
  catalogue.SetProcedure("KORVEL");
  CollectingMessageSink sink;
  KVLStatusMessages messages(sink, &catalogue);
  messages.SetSplit(true, kSplit);
  // The two reports are checked by index, so they must be issued in this order.
  messages.ReportMaxIterations();
  messages.ReportProcedureContinues();
  ASSERT_EQ(sink.Entries().size(), 2u);
  EXPECT_NE(sink.Entries()[0].fText.find("region = North, year = 2020"), std::string::npos) << sink.Entries()[0].fText;
  EXPECT_NE(sink.Entries()[1].fText.find("KORVEL procedure continues"), std::string::npos) << sink.Entries()[1].fText;
}

// ReportNoMatrixFile writes nothing until split mode is on. The first call leaves the sink empty;
// only the call after SetSplit adds an entry.
TEST(DriverStatusMessages, NoMatrixFileOnlyUnderSplitFiles) {
  CollectingMessageSink sink;
  KVLStatusMessages messages(sink, nullptr);
  messages.ReportNoMatrixFile();
  EXPECT_TRUE(sink.Entries().empty());
  messages.SetSplit(true, kSplit);
  messages.ReportNoMatrixFile();
  ASSERT_EQ(sink.Entries().size(), 1u);
  EXPECT_EQ(sink.Entries()[0].fText, SplitText("No matrix file output for split [%1 = %2:,^1 = ^2:]1..."));
}

} // namespace
