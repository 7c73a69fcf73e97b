// The run's exchanges with data outside its tables: the initial-values file
// read before the fits, the matrix data set of OUTFILE COVB or CORB written
// after them, and the last pass that scores every used case of every fitted
// split group into the SAVE variables.

#include "frontend/driver/KVLDriverRun.h"
#include "frontend/driver/KVLProcAdapter.h"
#include "frontend/driver/KVLSameFile.h"
#include "frontend/tables/KVLTableLabels.h"
#include "frontend/tables/KVLTableNotes.h"
#include "frontend/matrixfile/KVLInitialValuesReader.h"
#include "frontend/matrixfile/KVLMatrixFileWriter.h"
#include "frontend/pmml/KVLModelFile.h"
#include "frontend/plots/KVLPlots.h"
#include "frontend/savevars/KVLSavedVariables.h"
#include "engine/passes/QVRStatFactoryFamily.h"
#include "host/procedure/data/DataSetFile.h"
#include "inference/QVROutputStats.h"
#include "inference/scores/QVRScoreOutput.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

namespace {

// The file a file or data-set specification names: a data set is written
// as the data file of its name.
std::string TargetPath(const SysFileSpec& spec) {
  // A data set named "est" becomes "est.csv"; a file specification's path is taken verbatim.
  return spec.fbIsDataSet ? spec.fDataSetName + ".csv" : spec.fPath;
}

// Cases between two polls of the cancellation and two reports to the
// progress counter in the last pass.
constexpr long long kPollEvery = 4096;

} // namespace

// Runs between the second pass and the third: components exist by now, so the groups to be fitted
// are known, and no fit has yet asked for initial values. On any failure the run status becomes an
// error, which stops the run before the fits, and neither the matrix writer nor the SAVE variables
// are made. The reader is kept in fpInitialValues only when every such group has its row.
void KVLDriverRun::PrepareFiles() {
  if (const std::optional<SysFileSpec>& file = fSpecs.GetInitFile()) {
    auto reader = std::make_unique<KVLInitialValuesReader>();
    const KVLInitialValuesReader::Result result =
        reader->Open(TargetPath(*file), *fHost.fpData, fHost.fContext.fvSplitVars);
    bool ok = result == KVLInitialValuesReader::Result::OK;
    switch (result) {
      case KVLInitialValuesReader::Result::OK:
        break;
      case KVLInitialValuesReader::Result::Unreadable:
        fMessages.Message(MessageLevel::Error, reader->GetReadError());
        break;
      case KVLInitialValuesReader::Result::SplitMismatch:
        fParser.GenericError("The initial values file contains split variables that do not match...");
        break;
      case KVLInitialValuesReader::Result::Structure:
        fParser.GenericError(IsSplitFile() ? "Initial values file has incorrect structure with ^1, ^2, ^3 in splits..."
                                           : "Initial values file has incorrect structure with ^1, ^2, ^3...",
                             "RowType_", "VarName_", "EST");
        break;
    }
    // Every group that will be fitted needs its row before any is.
    for (int g = 0; ok && g < static_cast<int>(fvSplits.size()); ++g) {
      const Split& split = fvSplits[static_cast<std::size_t>(g)];
      if (!split.fpComponent || split.fStatus.IsError()) continue;
      if (!reader->HasEST(fpAdapter->GetSplitValues(g))) {
        fParser.GenericError("The initial values file or list contains invalid or insufficient data...");
        ok = false;
      }
    }
    if (!ok) {
      fRunStatus = QVRStatus(ErrorCode::InitialParameterNumberInvalid, false);
      return;
    }
    fpInitialValues = std::move(reader);
  }
  const ITextCatalogue* catalogue = fProcedure.GetCatalogue();
  // One writer serves both OUTFILE COVB and CORB; WriteMatrixFile picks the file name.
  if (fSpecs.GetOutfileCovB() || fSpecs.GetOutfileCorB()) {
    fpMatrixWriter =
        std::make_unique<KVLMatrixFileWriter>(fSpecs, *fHost.fpData, fHost.fContext.fvSplitVars, catalogue);
  }
  if (fSpecs.HasSaveVariables()) fpSavedVariables = std::make_unique<KVLSavedVariables>(fSpecs, *fHost.fpData, catalogue);
}

// Called from CheckInitialValues during the third pass, so the iterator's current group picks the
// row. On failure the group keeps no partial values; k is taken only when it is estimated,
// otherwise fInitialK stays as it was.
bool KVLDriverRun::TakeInitialFileValues(Split& split, int nParameters, bool withScale) {
  const bool estimatedK = IsKEstimated(*split.fpSettings);
  double k = MCMV::gMissingValue;
  if (!fpInitialValues->GetValues(fpAdapter->GetSplitValues(fpIter->GetSplitNumber()), nParameters, withScale,
                                  estimatedK, split.fvInitialValues, k)) {
    split.fvInitialValues.clear();
    return false;
  }
  if (estimatedK) split.fInitialK = k;
  return true;
}

// Called at the end of ProduceFittedTables for each fitted group, so the writer and the saved
// variables receive groups in the order they were fitted.
void KVLDriverRun::RecordFittedSplit(const Split& split, const KVLTableContext& context, const QVROutputStats& stats) {
  const ITextCatalogue* catalogue = fProcedure.GetCatalogue();
  const int dependent = split.fpSettings->GetDepIndex();
  const auto categoryText = [&](const QVRRegrParameter& parameter) {
    return context.fLabels.GetCategoryText(dependent, parameter.fTargetCategory);
  };
  int nThresholds = 0;
  for (const QVRRegrParameter& parameter : context.fvParameters) nThresholds += parameter.IsThreshold() ? 1 : 0;

  if (fpMatrixWriter) {
    std::vector<std::string> descriptions;
    std::vector<std::string> categories;
    for (int i = 0; i < context.GetNParameters(); ++i) {
      const QVRRegrParameter& parameter = context.fvParameters[static_cast<std::size_t>(i)];
      descriptions.push_back(context.ParameterLabel(i).Text(catalogue));
      // An ordinal model of more than two categories names the category of each threshold.
      if (nThresholds > 1) categories.push_back(parameter.IsThreshold() ? categoryText(parameter) : std::string());
    }
    fpMatrixWriter->AddSplit(fpAdapter->GetSplitValues(fpIter->GetSplitNumber()), stats, std::move(descriptions),
                             std::move(categories));
  }
  // Only multinomial models pass threshold category texts to SAVE, in parameter order.
  if (fpSavedVariables && context.IsMultinomial()) {
    std::vector<std::string> texts;
    for (const QVRRegrParameter& parameter : context.fvParameters) {
      if (parameter.IsThreshold()) texts.push_back(categoryText(parameter));
    }
    fpSavedVariables->AddThresholds(texts);
  }
}

// A matrix-file failure sets an error status and so skips the scoring pass, the figures' scores
// and the notes. The split context is cleared before the notes so that they belong to the whole
// run.
void KVLDriverRun::FinishFiles() {
  WriteMatrixFile();
  if (!Stopped()) SavePass();
  if (fpPlots && !Stopped()) fpPlots->FinishScores();
  fProcedure.ClearSplit();
  fStatusMessages.SetSplit(false, {});
  if (Stopped()) return;
  KVLTableNotes::AddFiles(fProcedure, fSpecs);
  if (fpModelFile) fpModelFile->AddNotes(fProcedure);
}

void KVLDriverRun::WriteMatrixFile() {
  if (!fpMatrixWriter || !fpMatrixWriter->HasRows()) return;
  // When both COVB and CORB are given, the COVB specification names the file.
  const SysFileSpec& spec = fSpecs.GetOutfileCovB() ? *fSpecs.GetOutfileCovB() : *fSpecs.GetOutfileCorB();
  const std::string path = TargetPath(spec);
  fStatusMessages.SetSplit(false, {});
  std::string problem;
  // The file or its dictionary: the earlier of the two clashes in the list is named.
  const std::string* reserved = KVLFindReserved(fHost.fvReservedFiles, path);
  const std::string* dictionaryClash = KVLFindReserved(fHost.fvReservedFiles, DictionaryPathBeside(path));
  // The dictionary's clash is taken when the file itself has none or when the dictionary's entry
  // comes first; with the file matching the third entry and its dictionary the first, the first
  // entry is named.
  if (reserved == nullptr || (dictionaryClash != nullptr && dictionaryClash < reserved)) reserved = dictionaryClash;
  if (reserved != nullptr) {
    problem = "The matrix file " + path + " (or its dictionary " + DictionaryPathBeside(path) +
              ") would replace " + *reserved + ", which this run reads or writes itself; name another file.";
  }
  if (problem.empty()) {
    const FileStatus written = fpMatrixWriter->Write(path);
    if (!written.Ok()) problem = written.Error();
  }
  if (problem.empty()) return;
  // The error status makes Stopped() true, so FinishFiles skips scoring and notes; the report has
  // no group details because the split context was cleared above.
  fRunStatus = QVRStatus(ErrorCode::OutputFileError, false);
  fStatusMessages.ReportStatus(fRunStatus, KVLStatusDetails{});
  fMessages.Message(MessageLevel::Error, problem);
}

// Scores every used case again in one last pass over all groups, for SAVE and the figures
// together. Score types are bit sets: a group's request is the SAVE type OR'ed with the figures'
// type for that group, and a group needing neither is skipped without reading its records.
void KVLDriverRun::SavePass() {
  if (!fpSavedVariables && !fpPlots) return;
  bool anyFitted = false;
  bool anyPlotted = false;
  for (int g = 0; g < static_cast<int>(fvSplits.size()); ++g) {
    const Split& split = fvSplits[static_cast<std::size_t>(g)];
    anyFitted = anyFitted || (split.fbFitted && split.fpComponent);
    anyPlotted = anyPlotted || (fpPlots && split.fbFitted && split.fpComponent && fpPlots->GetScoreType(g) != 0);
  }
  if (!anyFitted) return;
  int32_t saveType = 0;
  if (fpSavedVariables) {
    // Each name Create returns is reported as a saved variable that was not made.
    for (const std::string& name : fpSavedVariables->Create()) fStatusMessages.ReportSavedVariableNotMade(name);
    saveType = fpSavedVariables->GetScoreType();
  }
  if (saveType == 0 && !anyPlotted) return;

  // Rewinding restarts the walk at the first group; the last-pass flag is cleared again after the
  // loop.
  fpIter->Rewind();
  fpIter->SetLastPass(true);
  QVRScoreOutput scores;
  long long nRead = 0;
  while (!Stopped() && NextSplit()) {
    Split& split = Current();
    if (!split.fbFitted || !split.fpComponent) continue;
    // The figures' statistics are scored with the saved ones, in the same pass.
    const int group = fpIter->GetSplitNumber();
    const int32_t plotType = fpPlots ? fpPlots->GetScoreType(group) : 0;
    int32_t scoreType = saveType | plotType;
    if (scoreType == 0) continue;
    const int dependent = split.fpSettings->GetDepIndex();
    const UAInputAdapter& adapter = *fpAdapter;
    const auto decode = [&adapter, dependent](int code) { return adapter.DecodeCatValue(dependent, code); };
    fpIter->NewPass();
    // The score type goes to the component with the first scored case only; later cases pass null,
    // so the type is fixed once per group.
    bool typeSet = false;
    while (fpIter->HasMore()) {
      const MCCommon::Record* record = fpIter->Next();
      if (record == nullptr) break;
      // nRead counts every record of every group in the pass, invalid ones included, so polls fall
      // on the 4096th, 8192nd, ... record overall. A stop ends this group's loop, and the outer
      // loop's Stopped() test ends the pass.
      if (++nRead % kPollEvery == 0) {
        fCaseCounter.CASCTR(nRead);
        if (Stopped()) break;
      }
      if (!fpIter->IsCurrentValid()) continue;
      QVRStatus status;
      split.fpComponent->Score(status, *record, &scores, typeSet ? nullptr : &scoreType);
      // A refusal is retried only on the first case and only when the figures asked for
      // statistics. The retry asks for the SAVE type alone, and a group without a SAVE type is
      // then left without scores.
      if (status.IsError() && !typeSet && plotType != 0) {
        // The model refuses the figures' statistics: the group is scored
        // for SAVE alone, as without figures.
        fpPlots->DropScores(group);
        scoreType = saveType;
        if (scoreType == 0) break;
        status = QVRStatus();
        split.fpComponent->Score(status, *record, &scores, &scoreType);
      }
      typeSet = true;
      // A later error, or an error of the retry, ends scoring for this group only: its saved
      // values are reported missing and its figures dropped, while other groups still score.
      if (status.IsError()) {
        if (saveType != 0) fStatusMessages.ReportNoSavedValues();
        if (plotType != 0) fpPlots->DropScores(group);
        break;
      }
      if (!status.IsOK()) continue;
      if (saveType != 0) fpSavedVariables->Write(fpIter->GetCaseIndex(), scores, decode);
      // The figures receive the case index plus one, while the saved variables are written at the
      // index itself.
      if (scoreType & plotType) fpPlots->AddCase(group, fpIter->GetCaseIndex() + 1, scores);
    }
  }
  fpIter->SetLastPass(false);
  // -1 resets the host's case counter after the pass.
  fCaseCounter.CASCTR(-1);
}
