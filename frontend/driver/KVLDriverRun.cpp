/*
 * Drives one run over every split group, in passes that each walk the groups from the first. The
 * constructor builds the adapter, the group iterator, the model file, the figures and one Split
 * per group. Run then makes the first pass, which reads each group's cases and sets up its
 * settings, and the second, which creates components. It prepares the files, then makes the third
 * pass, which encodes each group's records, checks initial values, fits, shows the tables and
 * frees the group's listeners. Stopped() is tested between stages and groups. At the end, the run
 * status, the groups' statuses and the error messages give the outcome.
 */
#include "frontend/driver/KVLDriverRun.h"

#include <algorithm>
#include <filesystem>

#include "engine/optimizer/QVRStoppingCriterion.h"
#include "engine/optimizer/QVROptimizer.h"
#include "engine/passes/QVRStatFactoryFamily.h"
#include "host/math/MCComponentDisplay.h"
#include "frontend/driver/KVLProcAdapter.h"
#include "frontend/driver/KVLRecordData.h"
#include "frontend/driver/KVLRecordDump.h"
#include "host/procedure/data/IndependentDataStore.h"
#include "host/procedure/output/BpComposite.h"
#include "host/procedure/output/BpError.h"
#include "frontend/tables/KVLTableCaseProcessing.h"
#include "frontend/tables/KVLTableCorrelatedData.h"
#include "frontend/tables/KVLTableCovariances.h"
#include "frontend/tables/KVLTableEstimableFunctions.h"
#include "frontend/tables/KVLTableGoodnessOfFit.h"
#include "frontend/tables/KVLTableGradientHessian.h"
#include "frontend/tables/KVLTableIterationHistory.h"
#include "frontend/tables/KVLTableLabels.h"
#include "frontend/tables/KVLTableLagrange.h"
#include "frontend/tables/KVLTableModelEffects.h"
#include "frontend/tables/KVLTableModelEffectsLR.h"
#include "frontend/tables/KVLTableModelInformation.h"
#include "frontend/tables/KVLTableNotes.h"
#include "frontend/tables/KVLTableOmnibus.h"
#include "frontend/tables/KVLTableParameterEstimates.h"
#include "frontend/tables/KVLTableProfileHistory.h"
#include "frontend/tables/KVLTableTestHistory.h"
#include "frontend/tables/KVLTableVariableInformation.h"
#include "frontend/tables/KVLTableWorkingCorrelation.h"
#include "component/GEEResults.h"
#include "component/QVRFitResult.h"
#include "frontend/matrixfile/KVLInitialValuesReader.h"
#include "frontend/matrixfile/KVLMatrixFileWriter.h"
#include "frontend/savevars/KVLSavedVariables.h"
#include "frontend/pmml/KVLModelFile.h"
#include "frontend/plots/KVLPlots.h"
#include "frontend/emmeans/KVLTableEmmeans.h"
#include "component/QVRAlgorithmFactory.h"
#include "inference/QVROutputStats.h"


using QVR::ErrorCode;
using QVR::QVRStatus;

namespace {

// "id = 7, center = 1": the values of the data row in the record columns.
std::string ShownValues(const KVLProcAdapter& adapter, const std::vector<int>& columns, long long row) {
  // Record columns are turned into data-set variable indices. A column whose variable the data set
  // lacks is left out of the text, and `row` is a data-set row.
  const IndependentDataStore& data = adapter.GetData();
  std::string out;
  for (const int c : columns) {
    const int v = adapter.GetVarSpecs().GetVEXAVarIndex(c);
    const VEXA_Variable* variable = data.GetVariable(v);
    if (variable == nullptr) continue;
    const OBS value = variable->IsNumeric() ? OBS::Numeric(data.GetNumericValue(row, v))
                                            : OBS::String(std::string(data.GetStringValue(row, v)));
    const BpSplitValue shown = BpSplitValue::Of(*variable, value);
    if (!out.empty()) out += ", ";
    out += shown.fVariable + " = " + shown.fValue;
  }
  return out;
}

// Two cases of one subject with the same within-subject values: which ones
// (case numbers count the data file's cases from 1).
void ReportRepeatedCases(KVLProcAdapter& adapter, int split, const KVLRecordLayout& layout, bool sorted,
                         IMessageSink& sink, const ITextCatalogue* catalogue) {
  // `pair` holds two data-file row indices. Both cases share the values shown, so the second row
  // supplies them, and each index plus one is the case number shown.
  const auto pair =
      adapter.FindRepeatedCases(split, layout.GetSubjectColumns(), layout.GetWithinSubjectColumns(), !sorted);
  if (!pair) return;
  BpComposite note("Cases ^1 and ^2 of the data file belong to the same subject (^3) and have the same "
                   "within-subject values (^4).");
  note.Add(std::to_string(pair->first + 1))
      .Add(std::to_string(pair->second + 1))
      .Add(ShownValues(adapter, layout.GetSubjectColumns(), pair->second))
      .Add(ShownValues(adapter, layout.GetWithinSubjectColumns(), pair->second));
  // The pair goes out as a note after the error status that the caller reports.
  BpError(sink, catalogue, MessageLevel::Note).Show(note.Finish());
}

// The iteration listeners by the counter they hand to the host.
enum HistoryRole : int { kMainHistory = 0, kPLCIHistory = 1, kTypeIHistory = 2, kTypeIIIHistory = 3 };

} // namespace

KVLDriverRun::KVLDriverRun(const KVLValidSpecs& specs, const KVLRecordLayout& layout, KVLDriverHost& host,
                           KVLDriverMessageGate& messages, ParserMessage& parser, BpProcedure& procedure,
                           KVLTableModelInformation* modelInfo)
    : fSpecs(specs),
      fLayout(layout),
      fHost(host),
      fMessages(messages),
      fParser(parser),
      fProcedure(procedure),
      fpModelInfo(modelInfo),
      fStatusMessages(messages, procedure.GetCatalogue()),
      fAdaptMessages(messages, procedure.GetCatalogue()) {
  // The observer keeps its own copy of the progress pointer and tests it on every count, so a host
  // without a display may pass none.
  IKVLDriverProgress* progress = host.fpProgress;
  fCaseCounter.SetObserver([progress](std::int64_t count) {
    if (progress != nullptr) progress->CaseCounter(count);
  });
  fpAdapter = std::make_unique<KVLProcAdapter>(specs, layout, *host.fpData);
  fpAdapter->SetSplitFile(host.fContext.fvSplitVars);
  fpIter = std::make_unique<UAProcDataSourceIter>(*fpAdapter);
  fpModelFile = KVLModelFile::Make(specs, IsSplitFile());
  if (host.fbPlots && host.fpDocument != nullptr) fpPlots = std::make_unique<KVLPlots>(*host.fpDocument);
  // A negative group count from the adapter gives no groups. Display values are filled only under
  // split files, and they label each group's messages and tables.
  fvSplits.resize(static_cast<size_t>(std::max(fpAdapter->GetSplitCount(), 0)));
  if (IsSplitFile()) {
    for (int g = 0; g < static_cast<int>(fvSplits.size()); ++g) {
      fvSplits[static_cast<size_t>(g)].fvSplitValues = fpAdapter->GetSplitDisplayValues(g);
    }
  }

  switch (fpIter->GetInitialState()) {
    case UAInitialState::Ok: break;
    // Without split files, having no cases ends the run at once. Under split files the state is
    // left to the groups, and Run reports no valid cases at its end when there are no groups.
    case UAInitialState::NoCases:
      if (!IsSplitFile()) {
        fRunStatus = QVRStatus(ErrorCode::NoValidRecords, false);
        fAdaptMessages.NoValidCases();
      }
      break;
    // A read failure ends the run with or without split files.
    case UAInitialState::ReadFailure:
      fRunStatus = QVRStatus(ErrorCode::CantReadFile, false);
      fAdaptMessages.NoValidCases();
      break;
  }
}

KVLDriverRun::~KVLDriverRun() {
  // Nothing attached may outlive its listener.
  for (Split& split : fvSplits) {
    if (split.fpSettings) DetachListeners(*split.fpSettings);
  }
}

bool KVLDriverRun::IsSplitFile() const { return fpAdapter->GetSplitFile(); }

// Under split files an error belongs to one group and ends only that
// group's work; without them it ends the run.
bool KVLDriverRun::Stopped() const {
  // The error test reads the message gate's count, so an error message from any stage stops a run
  // without split files before its next stage or group.
  return (fMessages.HasError() && !IsSplitFile()) || fRunStatus.IsError() ||
         (fHost.fpCancellation != nullptr && fHost.fpCancellation->IsStopRequested());
}

bool KVLDriverRun::NextSplit() {
  if (!fpIter->NewSplit()) return false;
  Split& split = Current();
  // Messages and tables issued while the group is current carry its split values; ClearSplit in
  // Run and FinishFiles removes them.
  fStatusMessages.SetSplit(IsSplitFile(), split.fvSplitValues);
  fProcedure.SetSplit(split.fvSplitValues);
  return true;
}

KVLRunOutcome KVLDriverRun::Run() {
  KVLTableNotes::AddDataHandling(fProcedure, fSpecs);
  // A failure in the constructor skips every pass, but the outcome is still decided below.
  if (!fRunStatus.IsError()) {
    FirstPass();
    // Each pass walks the groups from the first, hence the two rewinds. PrepareFiles sits between
    // the second and third passes because it needs to know which groups have components, and the
    // fits need its initial values.
    fpIter->Rewind();
    if (!Stopped()) SecondPass();
    if (!Stopped()) PrepareFiles();
    fpIter->Rewind();
    if (!Stopped()) ThirdPass();
    if (!Stopped()) CompleteModelFile();
    if (!Stopped()) FinishFiles();
  }
  fProcedure.ClearSplit();
  if (fpModelInfo != nullptr && !Stopped()) fpModelInfo->AddLinkInformation(fProcedure);

  // Cancellation outranks every other outcome; after it, a run status error fails the run.
  if (fHost.fpCancellation != nullptr && fHost.fpCancellation->IsStopRequested()) return KVLRunOutcome::Cancelled;
  if (fRunStatus.IsError()) return KVLRunOutcome::Failed;
  if (!IsSplitFile()) {
    if (fMessages.HasError()) return KVLRunOutcome::Failed;
    for (const Split& split : fvSplits) {
      if (split.fStatus.IsError()) return KVLRunOutcome::Failed;
    }
    return KVLRunOutcome::Completed;
  }
  // Under split files a group's failure is a warning and the other groups go
  // on; the run says at its end how many groups were not fitted, and it
  // failed when none was. Without cases there is no group at all.
  if (fvSplits.empty()) {
    fAdaptMessages.NoValidCases();
    return KVLRunOutcome::Failed;
  }
  // With five groups of which two were not fitted, ReportSplitsNotFitted(2, 5) is issued and the
  // run completes unless an error message was issued; with all five unfitted the run fails. Under
  // split files an error message did not stop the run, but it still fails it here.
  const auto notFitted = std::count_if(fvSplits.begin(), fvSplits.end(), [](const Split& s) { return !s.fbFitted; });
  const bool noneFitted = notFitted == static_cast<std::ptrdiff_t>(fvSplits.size());
  if (notFitted > 0) fStatusMessages.ReportSplitsNotFitted(static_cast<int>(notFitted), static_cast<int>(fvSplits.size()));
  return fMessages.HasError() || noneFitted ? KVLRunOutcome::Failed : KVLRunOutcome::Completed;
}

// DataPass reads the current group's cases and returns how many were used. A read failure marks
// only this group, and the loop moves on.
void KVLDriverRun::FirstPass() {
  while (!Stopped() && NextSplit()) {
    Split& split = Current();
    const long long nUsed = fpIter->DataPass();
    if (fpIter->GetFailReason() == MCCommon::kFailCouldNotRead) {
      split.fStatus = QVRStatus(ErrorCode::CantReadFile, false);
      fAdaptMessages.NoValidCases();
      continue;
    }
    // A group left without cases says why, when the response was the reason
    // (no fit follows to say it after).
    if (nUsed == 0) {
      // The distribution comes from the command's settings, since the group has no settings of its
      // own yet.
      IssueCaseValidityWarnings(fpAdapter->GetValidityFlags(), fSpecs.GetSettings()->GetDistType(),
                                IsSplitFile() ? &split.fvSplitValues : nullptr, fMessages, fProcedure.GetCatalogue());
    }
    // Under split files a group without cases goes on to SetupSplit, and CreateComponent reports
    // it later.
    if (!IsSplitFile() && nUsed == 0) {
      split.fStatus = QVRStatus(ErrorCode::NoValidRecords, false);
      fAdaptMessages.NoValidCases();
      fAdaptMessages.CasesLeftOut(fpAdapter->TallyMissing(fpIter->GetSplitNumber()), nullptr);
      continue;
    }
    // Later passes skip a group whose setup failed; every other group gets the host's temporary
    // directory and thread count.
    KVLSplitSetup setup = fpAdapter->SetupSplit(KVLAdapterMessages{fMessages, fParser, fProcedure.GetCatalogue()});
    split.fStatus = setup.fStatus;
    if (setup.fStatus.IsError()) continue;
    split.fpSettings = std::move(setup.fpSettings);
    if (split.fpSettings) {
      split.fpSettings->SetTempDir(fHost.fTempDir);
      split.fpSettings->SetNThreads(fHost.fNThreads);
    }
  }
}

void KVLDriverRun::SecondPass() {
  while (!Stopped() && NextSplit()) CreateComponent(Current());
}

// fNRecords, the group's valid case count, also sizes the record file in FillRecords. A group with
// no settings and no error gets no component, so the third pass neither fills nor fits it. A
// component's warning status is reported but kept out of fStatus; only an error is stored.
void KVLDriverRun::CreateComponent(Split& split) {
  if (split.fStatus.IsError()) return;
  split.fNRecords = fpAdapter->GetSplitCounts(fpIter->GetSplitNumber()).fNValid;
  if (split.fNRecords == 0) {
    if (IsSplitFile()) {
      fAdaptMessages.NoValidCasesSplit(split.fvSplitValues);
    } else {
      fAdaptMessages.NoValidCases();
    }
    fAdaptMessages.CasesLeftOut(fpAdapter->TallyMissing(fpIter->GetSplitNumber()),
                                IsSplitFile() ? &split.fvSplitValues : nullptr);
    split.fStatus = QVRStatus(ErrorCode::NoValidRecords, false);
    return;
  }
  if (!split.fpSettings) return;

  const bool initialValues = !fSpecs.GetInitValues().empty() || fSpecs.GetInitFile().has_value();
  split.fpComponent = CreateAlgorithm(*split.fpSettings, initialValues);
  if (!split.fpComponent) {
    split.fStatus = QVRStatus(ErrorCode::InvalidSettings, false);
    fStatusMessages.ReportStatus(split.fStatus, Details(split));
    return;
  }
  QVRStatus status;
  split.fpComponent->GetStatus(status);
  if (!status.IsOK()) {
    fStatusMessages.ReportStatus(status, Details(split));
    if (status.IsError()) split.fStatus = status;
  }
}

// fpIter->NewPass restarts the current group's records, so the whole group is encoded into a file
// in the temporary directory. On failure the group gets a temporary-file error and keeps no record
// file.
bool KVLDriverRun::FillRecords(Split& split) {
  split.fpRecords = std::make_unique<UADataFileIter>(*fpAdapter, split.fNRecords, std::filesystem::path(fHost.fTempDir));
  fpIter->NewPass();
  if (!split.fpRecords->FillDataFile(*fpIter)) {
    split.fStatus = QVRStatus(ErrorCode::TemporaryFile, false);
    fStatusMessages.ReportStatus(split.fStatus, Details(split));
    split.fpRecords.reset();
    return false;
  }
  if (fHost.fSwitches.fbDumpRecords) WriteRecordDump(*split.fpRecords, fHost.fTempDir);
  return true;
}

// Each group's records are encoded just before its fit and removed after
// it, so that one group's record file exists at a time.
void KVLDriverRun::ThirdPass() {
  while (!Stopped() && NextSplit()) {
    Split& split = Current();
    // The filling pass also raises the case-validity flags for the warnings
    // after the fit.
    if (split.fpComponent && !split.fStatus.IsError() && FillRecords(split) && CheckInitialValues(split)) {
      Fit(split);
    }
    split.fpRecords.reset();  // closes and removes the file, whatever the fit did
    // Tables are produced for every group with settings, fitted or not.
    ProduceSplitTables(split);
    if (split.fpSettings) DetachListeners(*split.fpSettings);
    // Resetting the histories after detaching them means Details and ProduceSplitTables of the
    // next group never see this group's history.
    fpMainHistory.reset();
    fpPLCIHistory.reset();
    fpTypeIHistory.reset();
    fpTypeIIIHistory.reset();
    fpRecordListener.reset();
    // Only the scoring pass (SAVE, figures) reads a component after its
    // tables; without it its memory goes now rather than at the end of the run.
    if (!fSpecs.HasSaveVariables() && !fpPlots) split.fpComponent.reset();
  }
}

// The expected count is the parameter count, plus one when the scale is estimated: four parameters
// with an estimated scale need five values. A list must fit every group. The first group fixes
// fNInitialValuesExpected, and a later group needing another count fails with the split-file
// message; a file is checked group by group instead. Any failure sets the run status, which stops
// every group, not only this one.
bool KVLDriverRun::CheckInitialValues(Split& split) {
  const std::vector<double>& values = fSpecs.GetInitValues();
  if (values.empty() && !fpInitialValues) return true;
  // The list gives the parameters of the model, then the scale when it is
  // estimated by maximum likelihood; the parameters are known once the
  // component has read the group's records.
  QVRStatus status;
  // Fit opens the file only when it is not open already, and rewinds it with NewPass before
  // building.
  if (!split.fpRecords->IsDataFileOpen() && !split.fpRecords->OpenDataFile()) {
    status = QVRStatus(ErrorCode::NewPass, false);
  } else {
    split.fpComponent->ReadData(status, split.fpRecords.get());
  }
  if (status.IsError()) {
    split.fStatus = status;
    fStatusMessages.ReportStatus(status, Details(split));
    if (status.HasCode(ErrorCode::CasesWithSameSubjWS))
      ReportRepeatedCases(*fpAdapter, fpIter->GetSplitNumber(), fLayout, split.fpSettings->GetSorted(), fMessages,
                          fProcedure.GetCatalogue());
    return false;
  }
  const int nParameters = static_cast<int>(split.fpComponent->GetRegrParameters().size());
  const bool withScale = IsScaleEstimated(*split.fpSettings);
  const int expected = nParameters + (withScale ? 1 : 0);
  const char* problem = nullptr;
  if (fpInitialValues) {
    // A file gives each group its own row.
    if (!TakeInitialFileValues(split, nParameters, withScale))
      problem = "The initial values file or list contains invalid or insufficient data...";
  } else if (fNInitialValuesExpected >= 0 && expected != fNInitialValuesExpected) {
    problem = "The same list of initial values must be applicable to all split files ...";
  } else if (static_cast<int>(values.size()) != expected) {
    problem = "The initial values file or list contains invalid or insufficient data...";
  } else {
    split.fvInitialValues = values;
  }
  // listLength repeats the third branch's test, so the note of needed values follows only a list
  // of the wrong length.
  const bool listLength = !fpInitialValues && !(fNInitialValuesExpected >= 0 && expected != fNInitialValuesExpected) &&
                          static_cast<int>(values.size()) != expected;
  fNInitialValuesExpected = expected;
  if (problem == nullptr) return true;
  // The values are the command's: no group can be fitted from them.
  split.fStatus = QVRStatus(ErrorCode::InitialParameterNumberInvalid, false);
  fRunStatus = split.fStatus;
  fParser.GenericError(problem);
  if (listLength) {
    // How many values the list needs, and for what.
    BpComposite need(withScale ? "The model needs ^1 initial values: one per parameter in the order of the "
                                 "Parameter Estimates table (^2, redundant ones included), then the scale; the "
                                 "list has ^3."
                               : "The model needs ^1 initial values: one per parameter in the order of the "
                                 "Parameter Estimates table, redundant ones included; the list has ^3.");
    // With four parameters, an estimated scale and a three-value list, the note says 5 values are
    // needed for 4 parameters and the list has 3.
    need.Add(std::to_string(expected)).Add(std::to_string(nParameters)).Add(std::to_string(values.size()));
    BpError(fMessages, fProcedure.GetCatalogue(), MessageLevel::Note).Show(need.Finish());
  }
  return false;
}

// Each iteration listener forwards to the host's iteration counter with its own role, so the host
// can tell the main fit from the profile and test iterations. The record listener advances the
// case counter. The run owns the listeners, and they must be detached from the settings before
// they are reset.
void KVLDriverRun::AttachListeners(QVR::QVRSettings& settings) {
  IKVLDriverProgress* progress = fHost.fpProgress;
  const auto counter = [progress](int role) {
    return [progress, role](int32_t&, int32_t nRows) {
      if (progress != nullptr) progress->IterationCounter(role, nRows);
    };
  };
  fpMainHistory = std::make_unique<KVLIterationData>(counter(kMainHistory));
  fpPLCIHistory = std::make_unique<KVLIterationData>(counter(kPLCIHistory));
  fpTypeIHistory = std::make_unique<KVLIterationData>(counter(kTypeIHistory));
  fpTypeIIIHistory = std::make_unique<KVLIterationData>(counter(kTypeIIIHistory));
  fpRecordListener = std::make_unique<KVLRecordData>(fCaseCounter);
  settings.SetModelListener(fpMainHistory.get());
  settings.SetPLCIListener(fpPLCIHistory.get());
  settings.SetTypeIListener(fpTypeIHistory.get());
  settings.SetTypeIIIListener(fpTypeIIIHistory.get());
  settings.SetRecordListener(fpRecordListener.get());
}

void KVLDriverRun::DetachListeners(QVR::QVRSettings& settings) {
  settings.SetModelListener(nullptr);
  settings.SetPLCIListener(nullptr);
  settings.SetTypeIListener(nullptr);
  settings.SetTypeIIIListener(nullptr);
  settings.SetRecordListener(nullptr);
}

// A group without its own settings takes the command's settings; whether the main history has rows
// is passed along for the status messages.
KVLStatusDetails KVLDriverRun::Details(const Split& split) const {
  KVLStatusDetails d;
  const QVR::QVRSettings* settings = split.fpSettings ? split.fpSettings.get() : fSpecs.GetSettings();
  d.fLink = settings->GetLinkType();
  d.fWorkCorr = settings->GetWorkCorrType();
  d.fMDependent = static_cast<int>(settings->GetMDependent());
  d.fbMainHistoryHasRows = fpMainHistory != nullptr && fpMainHistory->GetNRows() > 0;
  return d;
}

// Called after CheckInitialValues has passed. The group's status is built in order: the build's
// status, then the fit result's case validity, then the component's own status when no error came
// before.
void KVLDriverRun::Fit(Split& split) {
  if (!split.fpSettings || !split.fpComponent || !split.fpRecords || split.fStatus.IsError()) return;
  QVR::QVRSettings& settings = *split.fpSettings;
  IQVRAlgorithm& component = *split.fpComponent;
  QVRStatus status;
  component.GetStatus(status);
  if (status.IsError()) return;

  if (!split.fpRecords->IsDataFileOpen() && !split.fpRecords->OpenDataFile()) {
    split.fStatus = QVRStatus(ErrorCode::NewPass, false);
    fStatusMessages.ReportStatus(split.fStatus, Details(split));
    split.fpRecords.reset();
    return;
  }
  // Initial values and k reach the component through the settings before Build.
  if (!split.fvInitialValues.empty()) settings.SetInitParams(split.fvInitialValues);
  if (!MCMV::IsMissing(split.fInitialK)) settings.SetInitDistParam(split.fInitialK);

  // Rewinds the record file, which CheckInitialValues may already have read through.
  split.fpRecords->NewPass();
  AttachListeners(settings);
  // Listeners are attached just before Build, so that its iterations and records reach the
  // progress counters.
  component.Build(status, split.fpRecords.get());
  // A cancelled build issues no status message; its file is closed and freed before returning.
  if (status.IsCancelled()) {
    split.fStatus = status;
    split.fpRecords->CloseDataFile();
    split.fpRecords.reset();
    return;
  }

  if (fHost.fSwitches.fbShowComponent && fHost.fSwitches.fpDisplay != nullptr) ShowComponent(component, status);

  // The fit result tells whether the cases stayed valid for the link up to
  // the last iteration.
  if (!status.IsError()) {
    const QVRFitResult* result = component.GetFitResult();
    // A missing fit result counts as all cases invalid; either invalid-case status replaces a
    // build status without error.
    const QVRFitValidity validity = result != nullptr ? result->GetValidity() : QVRFitValidity::AllCasesInvalid;
    if (validity == QVRFitValidity::AllCasesInvalid) {
      status = QVRStatus(ErrorCode::AllInvalidRecordsForLinkFunction, false);
    } else if (validity == QVRFitValidity::SomeCasesInvalid) {
      status = QVRStatus(ErrorCode::InvalidRecordsForLinkFunction, false);
    }
  }
  split.fStatus = status;
  // Warnings are issued once the status is known, so that ReportFitWarnings can drop those that
  // repeat the error.
  ReportFitWarnings(split);

  if (!status.IsError()) {
    // The component's own status may still hold an error after a clean build; that error then
    // becomes the group's.
    component.GetStatus(status);
    if (status.IsError()) split.fStatus = status;
  }
  if (split.fStatus.IsError()) {
    fStatusMessages.ReportStatus(split.fStatus, Details(split));
    if (split.fStatus.HasCode(ErrorCode::CasesWithSameSubjWS))
      ReportRepeatedCases(*fpAdapter, fpIter->GetSplitNumber(), fLayout, settings.GetSorted(), fMessages,
                          fProcedure.GetCatalogue());
    // A count or Tweedie response of zeros alone is named as well: a warning under split files, an
    // error otherwise.
    if (IsAllZeroCountResponse(split)) {
      fStatusMessages.ReportAllZeroResponse(IsSplitFile() ? MessageLevel::Warning : MessageLevel::Error,
                                            Details(split));
    }
  } else {
    // A group counts as fitted only when the component built a model, and only fitted groups
    // export to the model file.
    split.fbFitted = component.IsModelBuilt();
    if (split.fbFitted) ExportModel(split);
    ReportUnestimatedCorrelations(split);
  }
  split.fpRecords->CloseDataFile();
  split.fpRecords.reset();
  // Under split files a failed group leaves the matrix file without its rows, and a note says so.
  if (split.fStatus.IsError() && IsSplitFile() &&
      (fSpecs.GetOutfileCovB().has_value() || fSpecs.GetOutfileCorB().has_value())) {
    fStatusMessages.ReportNoMatrixFile();
  }
}

bool KVLDriverRun::IsAllZeroCountResponse(const Split& split) const {
  if (!split.fpSettings || !split.fpComponent) return false;
  using D = QVR::DistributionType;
  const D dist = split.fpSettings->GetDistType();
  if (dist != D::Poisson && dist != D::NegativeBinomial && dist != D::Tweedie) return false;
  const QVRDataStats* data = split.fpComponent->GetDataStats().fpDataStats;
  if (data == nullptr) return false;
  const DataStat& y = data->fDependent;
  // y values 0, 0, 0 give min = max = 0 and true; 0, 0, 3 give max 3 and false. A group with no
  // unweighted cases is never all-zero.
  return y.fUnweightedN > 0.0 && y.fMin == 0.0 && y.fMax == 0.0;
}

void KVLDriverRun::ReportUnestimatedCorrelations(const Split& split) {
  const GEEResults* results = split.fpComponent ? split.fpComponent->GetGEEResults() : nullptr;
  if (!split.fbFitted || results == nullptr) return;
  bool some = false;
  const MCSymMatrix& unestimated = results->fUnestimated;
  // Only the strictly lower triangle is scanned (k < j), so the diagonal is ignored; the scan
  // stops at the first nonzero entry.
  for (int j = 1; j < unestimated.GetNRows() && !some; ++j) {
    for (int k = 0; k < j && !some; ++k) some = unestimated.GetElem(j, k) != 0.0;
  }
  if (results->fbNoneEstimated || some)
    fStatusMessages.ReportCorrelationsNotEstimated(Details(split), results->fbNoneEstimated);
}

// A developer listing, called after Build and before the fit result's validity is read.
void KVLDriverRun::ShowComponent(const IQVRAlgorithm& component, const QVRStatus& status) const {
  std::ostream& out = *fHost.fSwitches.fpDisplay;
  out << "QVRM algorithm returned code: " << status.GetCode() << '\n';
  out << (status.IsOK() ? "QVRM algorithm status: OK" : status.IsError() ? "QVRM algorithm status: Error"
                                                                         : "QVRM algorithm status: Warning")
      << '\n';
  component.Display(MCComponentDisplay::DisplayContext(&out));
  if (!component.IsModelBuilt()) out << "QVRM output is not available\n";
}

void KVLDriverRun::ReportFitWarnings(Split& split) {
  IQVRAlgorithm& component = *split.fpComponent;
  // The flags were raised while FillRecords encoded the group; the split forms are used under
  // split files.
  IssueCaseValidityWarnings(fpAdapter->GetValidityFlags(), split.fpSettings->GetDistType(),
                            IsSplitFile() ? &split.fvSplitValues : nullptr, fMessages, fProcedure.GetCatalogue());

  const QVRFitResult* result = component.GetFitResult();
  if (result != nullptr && result->GetStopping() == QVR::QVRStoppingCriterion::MaxIterations) {
    fStatusMessages.ReportMaxIterations();
  }

  // A warning that the fit's final error repeats is left to that error's message.
  QVR::QVRWarningList merged;
  // A fit that fails with code X drops model and test warnings of code X and shows only the error;
  // a fit without error keeps every warning. Both lists are merged through AddWarning into one
  // report.
  const auto merge = [&merged, &split](const QVR::QVRWarningList& list) {
    for (const QVRStatus& w : list) {
      if (split.fStatus.IsError() && w.GetCode() == split.fStatus.GetCode()) continue;
      QVR::AddWarning(w, merged);
    }
  };
  merge(component.GetModelWarnings());
  merge(component.GetTestWarnings());
  // When ReportWarnings says estimates are still shown, a note says the procedure continues.
  const bool estimatesShown = fStatusMessages.ReportWarnings(merged, Details(split));
  if (estimatesShown) fStatusMessages.ReportProcedureContinues();
}

void KVLDriverRun::ProduceSplitTables(Split& split) {
  if (!split.fpSettings) return;
  const UAVarValidSpecs& varSpecs = fLayout.GetVarSpecs();
  std::vector<int> vexaByColumn;
  // The labels map each record column to its data-set variable and decode category codes through
  // the adapter.
  for (int c = 0; c < varSpecs.GetNRecordVars(); ++c) vexaByColumn.push_back(varSpecs.GetVEXAVarIndex(c));
  const UAInputAdapter& adapter = *fpAdapter;
  const KVLColumnLabels labels(fHost.fpData->Dictionary(), std::move(vexaByColumn),
                               [&adapter](int column, int code) { return adapter.DecodeCatValue(column, code); });
  // A group without a component shows its tables with no parameters.
  static const std::vector<QVRRegrParameter> kNoParameters;
  const std::vector<QVRRegrParameter>& parameters =
      split.fpComponent ? split.fpComponent->GetRegrParameters() : kNoParameters;
  const KVLTableContext context{fSpecs, *split.fpSettings, labels, parameters};

  if (split.fbFitted) {
    ProduceFittedTables(split, context);
    return;
  }
  // An unfitted group still adds its rows to the model-information table.
  if (fpModelInfo != nullptr) fpModelInfo->AddSplitRows(fProcedure, *split.fpSettings, labels);
  // After an invalid-case failure the histories show where the cases became invalid.
  const bool invalidCases = split.fStatus.HasCode(ErrorCode::InvalidRecordsForLinkFunction) ||
                            split.fStatus.HasCode(ErrorCode::AllInvalidRecordsForLinkFunction);
  // fpMainHistory exists only when Fit attached listeners for this group, since ThirdPass resets
  // it after each group; the empty bit set marks no parameter redundant.
  if (invalidCases && fpMainHistory != nullptr) {
    const QVRFitResult* result = split.fpComponent ? split.fpComponent->GetFitResult() : nullptr;
    KVLTableIterationHistory::Make(fProcedure, context, *fpMainHistory,
                                   result != nullptr ? result->GetStopping() : QVR::QVRStoppingCriterion::NoneSatisfied,
                                   MCBitSet(), true);
  }
}

void KVLDriverRun::ProduceFittedTables(Split& split, const KVLTableContext& context) {
  const IQVRAlgorithm& component = *split.fpComponent;
  const QVROutputStats* stats = nullptr;
  QVRStatus status;
  component.GetOutputStats(status, &stats);
  const QVRFitResult* result = component.GetFitResult();
  if (status.IsError() || stats == nullptr || result == nullptr) return;
  const QVR::QVRSettings& settings = *split.fpSettings;

  // k is shown only for a negative binomial whose k is estimated by maximum likelihood; otherwise
  // it stays missing.
  double estimatedK = MCMV::gMissingValue;
  if (settings.GetDistType() == QVR::DistributionType::NegativeBinomial &&
      settings.GetDistParamType() == QVR::DistParamType::MLE) {
    estimatedK = result->GetK();
  }
  if (fpModelInfo != nullptr) fpModelInfo->AddSplitRows(fProcedure, settings, context.fLabels, estimatedK);

  const int group = fpIter->GetSplitNumber();
  const UASplitCounts& counts = fpAdapter->GetSplitCounts(group);
  KVLCaseCounts caseCounts;
  // The included and excluded counts are weighted sums. The unweighted excluded count is all cases
  // less the valid ones: 120 cases with 110 valid give 10.
  caseCounts.fIncluded = counts.fSumWeights;
  caseCounts.fExcluded = counts.fSumWeightsExcluded;
  caseCounts.fUnweightedIncluded = static_cast<double>(counts.fNValid);
  caseCounts.fUnweightedExcluded = static_cast<double>(counts.fNCases - counts.fNValid);
  KVLTableCaseProcessing::Make(fProcedure, fSpecs, caseCounts);
  const GEEResults* geeResults = component.GetGEEResults();
  KVLTableCorrelatedData::Make(fProcedure, context, geeResults);

  const QVRDataSummary data = component.GetDataStats();
  KVLTableVariableInformation::MakeCategorical(fProcedure, context, data);
  KVLTableVariableInformation::MakeContinuous(fProcedure, context, data);

  // Tables are added in output order; each history table appears only when its listener exists.
  if (fpMainHistory != nullptr) {
    KVLTableIterationHistory::Make(fProcedure, context, *fpMainHistory, result->GetStopping(), stats->fRedundancy);
  }
  KVLTableGradientHessian::Make(fProcedure, context, *stats);
  if (fpTypeIHistory != nullptr)
    KVLTableTestHistory::MakeTypeI(fProcedure, context, *fpTypeIHistory, stats->fpTypeILRStats, stats->fRedundancy);
  if (fpTypeIIIHistory != nullptr) {
    KVLTableTestHistory::MakeTypeIII(fProcedure, context, *fpTypeIIIHistory, stats->fpTypeIIILRStats,
                                     stats->fRedundancy);
  }
  if (fpPLCIHistory != nullptr) KVLTableProfileHistory::Make(fProcedure, context, *fpPLCIHistory, *stats);
  KVLTableLagrange::Make(fProcedure, context, *stats);
  // A GEE fit takes its goodness-of-fit table from the GEE results, other fits from the output
  // statistics.
  if (geeResults != nullptr) {
    KVLTableGoodnessOfFit::MakeGEE(fProcedure, context, *geeResults);
  } else {
    KVLTableGoodnessOfFit::Make(fProcedure, context, *stats);
  }
  KVLTableOmnibus::Make(fProcedure, context, *stats);
  KVLTableModelEffects::Make(fProcedure, context, stats->fpTypeIModelTestStats, stats->fpTypeIIIModelTestStats);
  KVLTableModelEffectsLR::Make(fProcedure, context, stats->fpTypeILRStats, stats->fpTypeIIILRStats);
  KVLTableParameterEstimates::Make(fProcedure, context, *stats);
  KVLTableCovariances::MakeCovariances(fProcedure, context, *stats);
  KVLTableCovariances::MakeCorrelations(fProcedure, context, *stats);
  KVLTableWorkingCorrelation::Make(fProcedure, context, geeResults);
  if (const MCRectMatrix* gef = result->GetGeneralEstimableFunction(); gef != nullptr) KVLTableEstimableFunctions::MakeGeneral(fProcedure, context, *gef, stats->fRedundancy);
  KVLTableEstimableFunctions::MakeType(fProcedure, context, stats->fpTypeIModelTestStats, false);
  KVLTableEstimableFunctions::MakeType(fProcedure, context, stats->fpTypeIIIModelTestStats, true);
  // The group's matrix-file and SAVE information is recorded after its tables; the estimated
  // marginal means and the figures follow.
  RecordFittedSplit(split, context, *stats);
  KVLTableEmmeans::Make(fProcedure, context, component);
  if (fpPlots) fpPlots->AddGroup(group, split.fvSplitValues, context, component, fpMainHistory.get());
}
