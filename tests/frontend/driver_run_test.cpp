// The KORVEL entry in process: a data set in memory, the command's tokens,
// the output document and the messages. What the driver decides itself: the
// outcome, the invalid-case status from the main history, the warnings after
// a fit, the split-file forms, cancellation and the progress counters.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/KORVEL.h"
#include "host/procedure/parser/CommandTokenizer.h"
#include "host/procedure/data/DataSetFile.h"
#include "host/procedure/output/FacSTDictionary.h"
#include "host/procedure/output/OutputDocument.h"
#include "host/procedure/parser/ParserMessage.h"

namespace {

// Records every progress call the driver makes, in the order made, so a test can check the whole
// sequence after the run has ended.
class RecordingProgress final : public IKVLDriverProgress {
 public:
  // Each case count is appended as given; the fitted-model test expects at least one positive
  // count during the fit and -1 as the last value, after the reset.
  void CaseCounter(long long n) override { fvCases.push_back(n); }
  // Each iteration report is kept as a (counter, nRows) pair; the first one expected for the main
  // history is (0, 1), its first row.
  void IterationCounter(int counter, int nRows) override { fvIterations.emplace_back(counter, nRows); }

  std::vector<long long> fvCases;
  std::vector<std::pair<int, int>> fvIterations;
};

// What one run leaves behind: the outcome, the messages in the order they were sent, and the id
// and split values of each live table, kept in two vectors where index i describes the same table.
struct RunOutput {
  // RunCommand always overwrites this with the driver's result, so the default only shows in a
  // RunOutput built some other way.
  KVLRunOutcome fOutcome = KVLRunOutcome::Refused;
  std::vector<CollectingMessageSink::Entry> fvMessages;
  std::vector<std::string> fvTableIds;
  std::vector<std::vector<BpSplitValue>> fvTableSplits;

  // Counts exact id matches; for example, a split run with two fitted groups gives 2 for
  // "ParameterEstimates".
  int CountTables(std::string_view id) const {
    int n = 0;
    for (const std::string& t : fvTableIds) n += t == id ? 1 : 0;
    return n;
  }
  // Counts the messages of one level whose text contains part; an empty part matches every message
  // of that level, which is how tests count all errors or all warnings.
  int CountMessages(MessageLevel level, std::string_view part) const {
    int n = 0;
    for (const auto& m : fvMessages) n += (m.fLevel == level && m.fText.find(part) != std::string::npos) ? 1 : 0;
    return n;
  }
  // Joins all message texts, one per line, to print beside a failed expectation.
  std::string Describe() const {
    std::string s;
    for (const auto& m : fvMessages) s += "  " + m.fText + "\n";
    return s;
  }
};

// Optional settings for one run; default-constructed, it gives no split variables and null
// cancellation and progress pointers, which are handed to the host as they are.
struct Options {
  std::vector<std::string> fvSplit;
  KVLDriverCancellation* fpCancellation = nullptr;
  IKVLDriverProgress* fpProgress = nullptr;
};

// Every call builds its own data set, catalogue, document and message sink, so runs share no
// state; only the copied outcome, messages and table ids outlive the call.
RunOutput RunCommand(std::string_view csv, std::string_view command, const Options& options = {}) {
  auto data = ReadDataSetText(csv, "test.csv", "", "");
  EXPECT_TRUE(data.Ok()) << data.Error();
  // The host gets a plain pointer to this store; the data result keeps owning it until RunCommand
  // returns.
  IndependentDataStore& store = *data.Value();

  FacSTDictionary catalogue;
  catalogue.SetProcedure("KORVEL");
  OutputDocument document(&catalogue);
  CollectingMessageSink messages;
  ParserMessage lexical(messages, &catalogue);
  VEXA_TokenSequence tokens;
  // The tokenizer reports through the same sink the driver uses, so a lexical or parser message is
  // counted with the driver's own messages.
  EXPECT_TRUE(CommandTokenizer::Tokenize(command, lexical, tokens));

  KVLDriverHost host;
  host.fpData = &store;
  // Split names become column indices in the order given, so split values are reported in that
  // order.
  for (const std::string& name : options.fvSplit) host.fContext.fvSplitVars.push_back(store.FindVarIndex(name));
  host.fpDocument = &document;
  host.fpMessages = &messages;
  // The driver may place its own work files in the test's temporary directory.
  host.fTempDir = ::testing::TempDir();
  host.fpCancellation = options.fpCancellation;
  host.fpProgress = options.fpProgress;

  RunOutput out;
  // Messages and tables are read only after the driver returns, so they show the final state of
  // the run.
  out.fOutcome = KORVEL(tokens, host);
  out.fvMessages = messages.Entries();
  for (const OutputItem& item : document.GetItems()) {
    // Tables marked destroyed are skipped, so only tables still in the document are counted or
    // checked for splits.
    if (item.fKind == OutputItemKind::Table && !item.fpTable->IsDestroyed()) {
      out.fvTableIds.push_back(item.fpTable->GetId());
      out.fvTableSplits.push_back(item.fpTable->GetSplit());
    }
  }
  return out;
}

// Two regions of eight cases, each y a non-negative integer with no missing value, so a Poisson
// model fits the whole file and also each region on its own.
constexpr std::string_view kCounts =
    "region,y,x\n"
    "a,1,0.1\na,2,0.4\na,1,0.3\na,4,0.9\na,3,1.2\na,0,0.2\na,5,1.5\na,2,0.8\n"
    "b,6,1.9\nb,3,1.1\nb,1,0.5\nb,2,0.7\nb,4,1.3\nb,0,0.1\nb,3,0.6\nb,7,1.8\n";

TEST(DriverRun, FittedModelCompletesWithItsTables) {
  RecordingProgress progress;
  Options options;
  options.fpProgress = &progress;
  // HISTORY asks for the iteration history table beside the estimates, and that history is what
  // drives the iteration counter.
  const RunOutput out = RunCommand(kCounts, "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON /PRINT HISTORY SOLUTION.", options);
  EXPECT_EQ(out.fOutcome, KVLRunOutcome::Completed) << out.Describe();
  EXPECT_EQ(out.CountTables("ParameterEstimates"), 1);
  EXPECT_EQ(out.CountTables("IterationHistory"), 1);
  // The case counter ran during the fit and was reset after it; the main
  // history counted its rows one by one.
  ASSERT_FALSE(progress.fvCases.empty());
  EXPECT_EQ(progress.fvCases.back(), -1);
  EXPECT_GT(*std::max_element(progress.fvCases.begin(), progress.fvCases.end()), 0);
  ASSERT_FALSE(progress.fvIterations.empty());
  EXPECT_EQ(progress.fvIterations.front(), std::make_pair(0, 1));
}

TEST(DriverRun, RefusedCommandLeavesOnlyTheParsersMessage) {
  // POISON is not a distribution keyword, so the parser refuses the command before the driver
  // reads any data.
  const RunOutput out = RunCommand(kCounts, "KORVEL y WITH x /MODEL x DISTRIBUTION=POISON.");
  EXPECT_EQ(out.fOutcome, KVLRunOutcome::Refused);
  EXPECT_TRUE(out.fvTableIds.empty());
  // Exactly one message: after a refusal the driver adds nothing of its own.
  ASSERT_EQ(out.fvMessages.size(), 1u);
  EXPECT_EQ(out.fvMessages[0].fLevel, MessageLevel::Error);
}

TEST(DriverRun, MaximumIterationsWarnedAndTablesStillShown) {
  // One iteration is too few to converge here; the run still counts as completed, with a warning
  // and the tables shown.
  const RunOutput out = RunCommand(kCounts, "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON /CRITERIA MAXITERATIONS=1.");
  EXPECT_EQ(out.fOutcome, KVLRunOutcome::Completed) << out.Describe();
  EXPECT_EQ(out.CountMessages(MessageLevel::Warning, "maximum number of iterations was reached"), 1) << out.Describe();
  EXPECT_EQ(out.CountTables("ParameterEstimates"), 1);
}

TEST(DriverRun, EveryCaseInvalidForTheLinkIsAnErrorWithoutEstimates) {
  // Negative responses have no logarithm: no case is valid for the log link.
  const RunOutput out =
      RunCommand("y,x\n-1,0.1\n-2,0.4\n-1.5,0.3\n-2.2,0.9\n-3,1.2\n", "KORVEL y WITH x /MODEL x LINK=LOG.");
  EXPECT_EQ(out.fOutcome, KVLRunOutcome::Failed);
  ASSERT_EQ(out.fvMessages.size(), 1u) << out.Describe();
  EXPECT_EQ(out.fvMessages[0].fLevel, MessageLevel::Error);
  EXPECT_NE(out.fvMessages[0].fText.find("All cases are invalid for the log link"), std::string::npos);
  EXPECT_EQ(out.CountTables("ParameterEstimates"), 0);
  // The model information table is still produced even though no estimates are made.
  EXPECT_EQ(out.CountTables("ModelInformation"), 1);
}

TEST(DriverRun, AFailingSplitIsWarnedAndTheOthersAreFitted) {
  // Group a cannot be fitted (log link, negative responses); group b can.
  Options options;
  options.fvSplit = {"region"};
  const RunOutput out = RunCommand(
      "region,y,x\na,-1,0.1\na,-2,0.4\na,-1.5,0.3\na,-2.2,0.9\nb,1,0.1\nb,2,0.4\nb,1.5,0.3\nb,2.2,0.9\nb,3,1.2\n",
      "KORVEL y WITH x /MODEL x LINK=LOG /OUTFILE COVB='" + ::testing::TempDir() + "covb.csv'.", options);
  EXPECT_EQ(out.fOutcome, KVLRunOutcome::Completed) << out.Describe();
  EXPECT_EQ(out.CountMessages(MessageLevel::Error, ""), 0) << out.Describe();
  // In split form the same reason as the whole-file error gets "for split region = a" and becomes
  // a warning instead of an error.
  EXPECT_EQ(out.CountMessages(MessageLevel::Warning, "All cases are invalid for the log link function for split region = a"),
            1)
      << out.Describe();
  // The COVB request gets its own warning for the group with no estimates, and no matrix is
  // written for it.
  EXPECT_EQ(out.CountMessages(MessageLevel::Warning, "No parameter matrix is written for split region = a"), 1)
      << out.Describe();
  ASSERT_EQ(out.CountTables("ParameterEstimates"), 1);
  for (size_t i = 0; i < out.fvTableIds.size(); ++i) {
    if (out.fvTableIds[i] == "ParameterEstimates") {
      // The only estimates table belongs to region b, the one group that was fitted.
      EXPECT_EQ(out.fvTableSplits[i], (std::vector<BpSplitValue>{{"region", "b"}}));
    }
  }
  // The run's last message says that a group was not fitted.
  ASSERT_FALSE(out.fvMessages.empty());
  EXPECT_EQ(out.fvMessages.back().fLevel, MessageLevel::Warning);
  // The closing summary counts the groups: here 1 of 2 could not be fitted, and the run still
  // completes.
  EXPECT_NE(out.fvMessages.back().fText.find("1 of the 2 split groups could not be fitted"), std::string::npos)
      << out.Describe();
}

TEST(DriverRun, ASplitRunWithoutAFittedGroupFails) {
  // Every group has negative responses under the log link; without split
  // files the same data fail the run too.
  const std::string data =
      "region,y,x\na,-1,0.1\na,-2,0.4\na,-1.5,0.3\na,-2.2,0.9\nb,-1,0.1\nb,-2,0.4\nb,-1.5,0.3\nb,-2.2,0.9\n";
  Options options;
  options.fvSplit = {"region"};
  const RunOutput split = RunCommand(data, "KORVEL y WITH x /MODEL x LINK=LOG.", options);
  EXPECT_EQ(split.fOutcome, KVLRunOutcome::Failed) << split.Describe();
  // Each of the two groups gets its own warning; only the final summary is an error.
  EXPECT_EQ(split.CountMessages(MessageLevel::Warning, "All cases are invalid for the log link function for split"), 2)
      << split.Describe();
  ASSERT_FALSE(split.fvMessages.empty());
  EXPECT_EQ(split.fvMessages.back().fLevel, MessageLevel::Error);
  // When no group is fitted the summary turns into an error and the outcome into Failed.
  EXPECT_NE(split.fvMessages.back().fText.find("No split group could be fitted (2 groups)"), std::string::npos)
      << split.Describe();
  EXPECT_EQ(split.CountTables("ParameterEstimates"), 0);

  // The same data without split files fail too, so split and whole runs agree on the outcome.
  const RunOutput whole = RunCommand(data, "KORVEL y WITH x /MODEL x LINK=LOG.");
  EXPECT_EQ(whole.fOutcome, KVLRunOutcome::Failed) << whole.Describe();
}

TEST(DriverRun, ACountResponseOfZerosSaysWhyItCannotBeFitted) {
  const std::string zeros = "region,y,x\na,0,0.1\na,0,0.4\na,0,0.3\na,0,0.9\na,0,1.2\n";
  const std::string reason = "The dependent variable is 0 in every case";
  // Three count distributions, each with a log link, reject an all-zero response with the same
  // reason.
  for (const char* dist : {"POISSON", "NEGBIN(1)", "TWEEDIE(1.5)"}) {
    SCOPED_TRACE(dist);
    const RunOutput out =
        RunCommand(zeros, std::string("KORVEL y WITH x /MODEL x DISTRIBUTION=") + dist + " LINK=LOG.");
    EXPECT_EQ(out.fOutcome, KVLRunOutcome::Failed) << out.Describe();
    EXPECT_EQ(out.CountMessages(MessageLevel::Error, reason), 1) << out.Describe();
    // Besides the reason, one more error says the maximum likelihood estimates do not exist.
    EXPECT_EQ(out.CountMessages(MessageLevel::Error, "maximum likelihood estimates do not exist"), 1) << out.Describe();
    EXPECT_EQ(out.CountTables("ParameterEstimates"), 0);
  }
  // Under split files the group with zeros says it in its split form; the
  // other group is fitted.
  Options options;
  options.fvSplit = {"region"};
  // Cutting kCounts at the first "b," keeps the header and region a's eight cases; four region b
  // cases with y equal to 0 are added.
  const RunOutput split = RunCommand(std::string(kCounts).substr(0, std::string(kCounts).find("b,")) +
                                         "b,0,0.1\nb,0,0.5\nb,0,0.9\nb,0,1.4\n",
                                     "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON.", options);
  EXPECT_EQ(split.fOutcome, KVLRunOutcome::Completed) << split.Describe();
  EXPECT_EQ(split.CountMessages(MessageLevel::Warning, "The dependent variable is 0 in every case of split region = b"),
            1)
      << split.Describe();
  // Region a has counts above zero, so no warning names it.
  EXPECT_EQ(split.CountMessages(MessageLevel::Warning, "region = a"), 0) << split.Describe();
  EXPECT_EQ(split.CountTables("ParameterEstimates"), 1);
  // A count response with some values above 0 gives no such message.
  const RunOutput counts = RunCommand(kCounts, "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON.");
  // Neither level carries the reason when some counts are above zero.
  EXPECT_EQ(counts.CountMessages(MessageLevel::Error, reason) + counts.CountMessages(MessageLevel::Warning, reason), 0);
}

TEST(DriverRun, AWorkingCorrelationWithoutPairsIsSaidNotEstimated) {
  // Every subject has one case: no pair of measurements estimates a correlation.
  const std::string oneCase = "id,t,y,x\n1,1,1,0.1\n2,2,2,0.4\n3,3,1,0.3\n4,1,4,0.9\n5,2,0,0.5\n6,3,2,0.2\n";
  // Each working correlation type gets the same warning when no subject has two cases.
  for (const char* corr : {"UNSTRUCTURED", "AR(1)", "EXCHANGEABLE"}) {
    SCOPED_TRACE(corr);
    const RunOutput out = RunCommand(oneCase, std::string("KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON "
                                                          "/REPEATED SUBJECT=id WITHINSUBJECT=t CORRTYPE=") +
                                                  corr + " /PRINT SOLUTION WORKINGCORR.");
    EXPECT_EQ(out.fOutcome, KVLRunOutcome::Completed) << out.Describe();
    EXPECT_EQ(out.CountMessages(MessageLevel::Warning, "working correlation could not be estimated"), 1)
        << out.Describe();
    // The working correlation table is printed even when it could not be estimated.
    EXPECT_EQ(out.CountTables("WorkingCorrelationMatrix"), 1);
  }
  // Positions 1 and 3 are never measured on one subject: that correlation
  // alone is not estimated.
  const RunOutput chain = RunCommand(
      "id,t,y,x\n1,1,1,0.1\n1,2,2,0.4\n2,2,1,0.3\n2,3,4,0.9\n3,1,0,0.5\n3,2,2,0.2\n4,2,3,0.7\n4,3,1,0.6\n",
      "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON /REPEATED SUBJECT=id WITHINSUBJECT=t CORRTYPE=UNSTRUCTURED.");
  // Subjects 1 and 3 have positions 1 and 2, while 2 and 4 have positions 2 and 3, so only the
  // pair of positions 1 and 3 lacks data.
  EXPECT_EQ(chain.fOutcome, KVLRunOutcome::Completed) << chain.Describe();
  EXPECT_EQ(chain.CountMessages(MessageLevel::Warning,
                                "Some correlations of the Unstructured working correlation could not be estimated"),
            1)
      << chain.Describe();
  // Subjects with pairs: the correlation is estimated and nothing is said.
  const RunOutput pairs = RunCommand("id,t,y,x\n1,1,1,0.1\n1,2,2,0.4\n2,1,1,0.3\n2,2,4,0.9\n3,1,0,0.5\n3,2,2,0.2\n",
                                     "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON /REPEATED SUBJECT=id "
                                     "WITHINSUBJECT=t CORRTYPE=UNSTRUCTURED.");
  // Each subject has both positions 1 and 2, so the correlation is estimated and no warning is
  // given.
  EXPECT_EQ(pairs.CountMessages(MessageLevel::Warning, "could not be estimated"), 0) << pairs.Describe();
}

TEST(DriverRun, CancelledBeforeTheDataPassesProducesNoModelTables) {
  KVLDriverCancellation cancellation;
  // The stop is requested before the run starts, so the driver sees it before its first pass over
  // the data.
  cancellation.RequestStop();
  Options options;
  options.fpCancellation = &cancellation;
  const RunOutput out = RunCommand(kCounts, "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON.", options);
  EXPECT_EQ(out.fOutcome, KVLRunOutcome::Cancelled);
  EXPECT_EQ(out.CountTables("ParameterEstimates"), 0);
  // A cancelled run is not an error: it has its own outcome and sends no error message.
  EXPECT_EQ(out.CountMessages(MessageLevel::Error, ""), 0) << out.Describe();
}

TEST(DriverRun, CancellationReachesTheComponentsCancelObject) {
  // A request made while the cancel object is attached sets it; one made
  // before the attachment reaches it when it is attached.
  KVLDriverCancellation cancellation;
  MCStopProcessor early;
  cancellation.Attach(&early);
  // The request is made while early is attached, so it reaches early at once.
  cancellation.RequestStop();
  EXPECT_TRUE(early.IsStopped());
  cancellation.Detach();
  MCStopProcessor late;
  cancellation.Attach(&late);
  // The stop was requested earlier and is still held, so attaching late marks it stopped without a
  // new request.
  EXPECT_TRUE(late.IsStopped());
}

TEST(DriverRun, NoValidCaseIsAnErrorAndAFailedRun) {
  // A header-only file has variables but no cases.
  const RunOutput out = RunCommand("y,x\n", "KORVEL y WITH x /MODEL x.");
  EXPECT_EQ(out.fOutcome, KVLRunOutcome::Failed);
  EXPECT_EQ(out.CountMessages(MessageLevel::Error, "There are no valid cases"), 1) << out.Describe();
  EXPECT_EQ(out.CountTables("ParameterEstimates"), 0);
}

TEST(DriverRun, NoCaseUnderSplitFilesIsAnErrorAndAFailedRun) {
  // A data file without cases forms no split group at all: the run fails as
  // it would without split files.
  Options options;
  options.fvSplit = {"region"};
  // With no cases there are no split values, so no group forms and the whole-file error is given
  // instead of a split summary.
  const RunOutput out = RunCommand("region,y,x\n", "KORVEL y WITH x /MODEL x.", options);
  EXPECT_EQ(out.fOutcome, KVLRunOutcome::Failed);
  EXPECT_EQ(out.CountMessages(MessageLevel::Error, "There are no valid cases"), 1) << out.Describe();
}

TEST(DriverRun, RepeatedRunsAGeeModel) {
  // REPEATED runs: a GEE model with its correlated-data summary.
  const RunOutput repeated =
      RunCommand("id,y,x\n1,1,0.1\n1,2,0.4\n2,1,0.3\n2,4,0.9\n3,0,0.5\n3,2,0.2\n",
                 "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON /REPEATED SUBJECT=id.");
  EXPECT_EQ(repeated.fOutcome, KVLRunOutcome::Completed) << repeated.Describe();
  EXPECT_EQ(repeated.CountMessages(MessageLevel::Error, ""), 0) << repeated.Describe();
  // SUBJECT alone is enough to produce the correlated-data summary table of a GEE model.
  EXPECT_EQ(repeated.CountTables("CorrelatedDataSummary"), 1);
  EXPECT_EQ(repeated.CountTables("ParameterEstimates"), 1);
}

TEST(DriverRun, AModelFileIsWrittenWithoutWarning) {
  // A model file is written: no warning, the document on disk.
  const std::string path = ::testing::TempDir() + "driver_run_model.xml";
  // Removes any file left by an earlier run, so the check below reads only what this run wrote.
  std::remove(path.c_str());
  const RunOutput model =
      RunCommand(kCounts, "KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON /OUTFILE MODEL='" + path + "'.");
  EXPECT_EQ(model.fOutcome, KVLRunOutcome::Completed);
  EXPECT_EQ(model.CountMessages(MessageLevel::Warning, ""), 0) << model.Describe();
  EXPECT_EQ(model.CountTables("ParameterEstimates"), 1);
  std::ifstream written(path);
  std::string first;
  std::getline(written, first);
  // rfind with start 0 returns 0 only when the first line begins with "<?xml".
  EXPECT_EQ(first.rfind("<?xml", 0), 0u) << first;
  std::remove(path.c_str());
}

TEST(DriverRun, AnErrorInOneSplitGroupEndsOnlyThatGroup) {
  // The reference category 0 does not occur in group b.
  Options options;
  options.fvSplit = {"region"};
  // Group b's responses are 1 and 2, so the reference 0 is missing there; groups a and c each have
  // both 0 and 1 and are fitted.
  const RunOutput out = RunCommand(
      "region,y,x\na,0,0.1\na,1,0.4\na,0,0.3\na,1,0.9\na,1,1.2\na,0,0.2\n"
      "b,1,0.1\nb,2,0.4\nb,1,0.3\nb,2,0.9\nb,2,1.2\nb,1,0.2\n"
      "c,0,0.1\nc,1,0.4\nc,0,0.3\nc,1,0.9\nc,1,1.2\nc,0,0.2\n",
      "KORVEL y (REFERENCE=0) WITH x /MODEL x DISTRIBUTION=BINOMIAL.", options);
  // The error in group b makes the whole outcome Failed, yet groups a and c still give two
  // estimate tables.
  EXPECT_EQ(out.fOutcome, KVLRunOutcome::Failed);
  EXPECT_EQ(out.CountMessages(MessageLevel::Error, ""), 1) << out.Describe();
  EXPECT_EQ(out.CountMessages(MessageLevel::Error, "region = b"), 1) << out.Describe();
  EXPECT_EQ(out.CountTables("ParameterEstimates"), 2);
}

TEST(DriverRun, NoCaseLeftByTheResponseSaysWhy) {
  // Every case has more events than trials.
  const RunOutput out = RunCommand("e,t,x\n3,2,1\n4,1,2\n", "KORVEL e OF t WITH x /MODEL x.");
  EXPECT_EQ(out.fOutcome, KVLRunOutcome::Failed);
  // The warning about the trials value comes first, followed by the error that no valid cases
  // remain.
  ASSERT_EQ(out.fvMessages.size(), 2u) << out.Describe();
  EXPECT_EQ(out.fvMessages[0].fLevel, MessageLevel::Warning);
  EXPECT_NE(out.fvMessages[0].fText.find("trials value"), std::string::npos) << out.Describe();
  EXPECT_NE(out.fvMessages[1].fText.find("There are no valid cases"), std::string::npos) << out.Describe();
}

TEST(DriverRun, InitialValueListMustFitTheModel) {
  struct Case {
    const char* fCommand;
    bool fbAccepted;
  };
  const std::string_view positive =
      "y,x\n1.5,0.1\n2.1,0.4\n1.2,0.3\n2.6,0.9\n3.2,1.2\n0.7,0.2\n4.4,1.5\n2.2,0.8\n";
  // Poisson: intercept and slope. Normal: the same, then the scale estimated
  // by maximum likelihood.
  const std::vector<Case> cases{
      {"KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON /CRITERIA INITIAL=0.5 0.2.", true},
      {"KORVEL y WITH x /MODEL x DISTRIBUTION=POISSON /CRITERIA INITIAL=0.5 0.2 0.3.", false},
      {"KORVEL y WITH x /MODEL x DISTRIBUTION=GAMMA LINK=LOG /CRITERIA INITIAL=0.5 0.2.", false},
      {"KORVEL y WITH x /MODEL x DISTRIBUTION=GAMMA LINK=LOG /CRITERIA INITIAL=0.5 0.2 1.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fCommand);
    // The command text picks the data: Poisson commands use kCounts and the gamma ones use the
    // positive data, which has no zeros.
    const bool poisson = std::string_view(c.fCommand).find("POISSON") != std::string_view::npos;
    const RunOutput out = RunCommand(poisson ? kCounts : positive, c.fCommand);
    // The lists that are accepted have two values for Poisson (intercept, slope) and three for
    // gamma (intercept, slope, scale); a wrong count is refused.
    if (c.fbAccepted) {
      EXPECT_EQ(out.fOutcome, KVLRunOutcome::Completed) << out.Describe();
      EXPECT_EQ(out.CountTables("ParameterEstimates"), 1);
    } else {
      EXPECT_EQ(out.fOutcome, KVLRunOutcome::Failed);
      EXPECT_EQ(out.CountMessages(MessageLevel::Error, "initial values"), 1) << out.Describe();
      // The initial-values error is the only error, so the check runs before anything else can
      // fail.
      EXPECT_EQ(out.CountMessages(MessageLevel::Error, ""), 1) << out.Describe();
      EXPECT_EQ(out.CountTables("ParameterEstimates"), 0);
    }
  }
}

TEST(DriverRun, InitialValueListMustFitEverySplitGroup) {
  // Group b has a third level of the factor, so one more parameter.
  Options options;
  options.fvSplit = {"region"};
  // Group b's extra level of f gives it one more parameter than group a, so one list of three
  // values cannot fit both groups.
  const RunOutput out = RunCommand(
      "region,y,f\na,1,1\na,2,2\na,1,1\na,4,2\na,3,1\nb,2,1\nb,3,2\nb,1,3\nb,4,1\nb,2,3\n",
      "KORVEL y BY f /MODEL f DISTRIBUTION=POISSON /CRITERIA INITIAL=0.5 0.2 0.", options);
  EXPECT_EQ(out.fOutcome, KVLRunOutcome::Failed);
  // A single error names every split group, not one error per group.
  EXPECT_EQ(out.CountMessages(MessageLevel::Error, "every split group"), 1) << out.Describe();
}

} // namespace
