// The run state of one KORVEL command after its parse and conversion: the
// passes over the active data set, one split group at a time, and the
// component, settings and record file of each group.
//
//   first pass    count and check the cases, collect the categories; set up
//                 each group's settings (KVLDriverSplitSetup)
//   second pass   create each group's component
//   third pass    fill each group's record file and fit the group, turn its
//                 status and warnings into messages, produce its tables,
//                 clean up its listeners and record file
//   files         the OUTFILE matrix data set, then the last pass that scores
//                 every used case into the SAVE variables and the figures
//
// Every stage first tests the host's error flag and the cancellation and
// skips to the clean-up when either is set. Settings live until the run
// state is destroyed; a component lives as long when SAVE will score cases
// through it, else until its group's tables are made. A group's record
// file is filled just before its fit and removed after it, so that the
// encoded records of one group at a time are held (in memory or on disk).
#pragma once

#include <memory>
#include <vector>

#include "engine/IQVRAlgorithm.h"
#include "engine/settings/QVRSettings.h"
#include "engine/settings/QVRStatus.h"
#include "frontend/KORVEL.h"
#include "frontend/driver/KVLDriverHost.h"
#include "frontend/driver/KVLDriverMessageGate.h"
#include "frontend/tables/KVLIterationData.h"
#include "frontend/driver/KVLRecordLayout.h"
#include "frontend/driver/KVLStatusMessages.h"
#include "frontend/tables/KVLTableContext.h"
#include "frontend/command/KVLValidSpecs.h"
#include "host/procedure/output/BpProcedure.h"
#include "host/procedure/parser/ParserMessage.h"
#include "host/procedure/adapter/UACaseCounter.h"
#include "host/procedure/adapter/UADataFileIter.h"
#include "host/procedure/adapter/UAInpAdaptMsg.h"
#include "host/procedure/adapter/UAProcDataSourceIter.h"

class KVLInitialValuesReader;
class KVLMatrixFileWriter;
class KVLModelFile;
class KVLPlots;
class KVLProcAdapter;
class KVLRecordData;
class KVLSavedVariables;
class KVLTableModelInformation;
class QVROutputStats;

class KVLDriverRun {
 public:
  // Everything given must outlive the run state; `specs` holds the converted settings.
  // `modelInfo` (may be null: no MODELINFO) receives each group's rows.
  KVLDriverRun(const KVLValidSpecs& specs, const KVLRecordLayout& layout, KVLDriverHost& host,
               KVLDriverMessageGate& messages, ParserMessage& parser, BpProcedure& procedure,
               KVLTableModelInformation* modelInfo);
  ~KVLDriverRun();
  KVLDriverRun(const KVLDriverRun&) = delete;
  KVLDriverRun& operator=(const KVLDriverRun&) = delete;

  // Runs the passes; the outcome for the host.
  KVLRunOutcome Run();

 private:
  // One split group's state.
  struct Split {
    std::vector<BpSplitValue> fvSplitValues;
    std::unique_ptr<QVR::QVRSettings> fpSettings;  // null: the group is not fitted
    std::unique_ptr<IQVRAlgorithm> fpComponent;
    std::unique_ptr<UADataFileIter> fpRecords;
    long long fNRecords = 0;
    QVR::QVRStatus fStatus;            // the group's run status
    bool fbFitted = false;             // the fit produced output
    std::vector<double> fvInitialValues;        // CRITERIA INITIAL, checked against the group's model
    double fInitialK = MCMV::gMissingValue;     // the negative binomial k of an initial-values file
  };

  bool Stopped() const;
  bool IsSplitFile() const;
  Split& Current() { return fvSplits[static_cast<size_t>(fpIter->GetSplitNumber())]; }
  bool NextSplit();

  void FirstPass();
  void SecondPass();
  void ThirdPass();
  void CreateComponent(Split& split);
  bool FillRecords(Split& split);
  // A CRITERIA INITIAL list or file must give every value the group's model
  // needs (a list the same number for every group); an error ends the run.
  bool CheckInitialValues(Split& split);
  // ---- the files of the command (KVLDriverFiles.cpp) ----
  // After the second pass: the initial-values file read and checked (its
  // structure, and an EST row for every group to be fitted), and the matrix
  // and saved-variable writers made; an error ends the run.
  void PrepareFiles();
  // The group's values from the initial-values file into split.fvInitialValues.
  bool TakeInitialFileValues(Split& split, int nParameters, bool withScale);
  // A fitted group's rows of the matrix data set and its response categories
  // for the SAVE variables.
  void RecordFittedSplit(const Split& split, const KVLTableContext& context, const QVROutputStats& stats);
  // At the end: the matrix data set written, then the last pass.
  void FinishFiles();
  void WriteMatrixFile();
  void SavePass();
  void Fit(Split& split);
  void ReportFitWarnings(Split& split);
  // A count response (Poisson, negative binomial, Tweedie) that is 0 in
  // every used case of the group: its estimates do not exist.
  bool IsAllZeroCountResponse(const Split& split) const;
  // A fitted repeated-measures group whose working correlation could not be
  // estimated, in whole or in part, says so.
  void ReportUnestimatedCorrelations(const Split& split);
  // ---- the model file (KVLDriverModelFile.cpp) ----
  // A fitted group's PMML document, staged; a failure is reported.
  void ExportModel(const Split& split);
  // After the fits: the documents written and listed in the notes.
  void CompleteModelFile();
  // Developer display of the component after its fit (a host switch).
  void ShowComponent(const IQVRAlgorithm& component, const QVR::QVRStatus& status) const;
  void AttachListeners(QVR::QVRSettings& settings);
  void DetachListeners(QVR::QVRSettings& settings);
  // Status and warnings in the current group's form.
  KVLStatusDetails Details(const Split& split) const;
  // The group's tables after its fit (only its model information rows, and
  // the iteration histories after an invalid-case failure, when it failed).
  void ProduceSplitTables(Split& split);
  void ProduceFittedTables(Split& split, const KVLTableContext& context);

  const KVLValidSpecs& fSpecs;
  const KVLRecordLayout& fLayout;
  KVLDriverHost& fHost;
  KVLDriverMessageGate& fMessages;
  ParserMessage& fParser;
  BpProcedure& fProcedure;
  KVLTableModelInformation* fpModelInfo;
  KVLStatusMessages fStatusMessages;
  UAInpAdaptMsg fAdaptMessages;

  UACaseCounter fCaseCounter;  // advanced by the record listener
  std::unique_ptr<KVLProcAdapter> fpAdapter;
  std::unique_ptr<UAProcDataSourceIter> fpIter;
  std::vector<Split> fvSplits;
  QVR::QVRStatus fRunStatus;  // the run as a whole: the data set, the initial values
  int fNInitialValuesExpected = -1;  // by the first group checked
  std::unique_ptr<KVLInitialValuesReader> fpInitialValues;
  std::unique_ptr<KVLMatrixFileWriter> fpMatrixWriter;
  std::unique_ptr<KVLSavedVariables> fpSavedVariables;
  std::unique_ptr<KVLModelFile> fpModelFile;  // OUTFILE MODEL or PARAMETER
  std::unique_ptr<KVLPlots> fpPlots;          // the host asked for figures

  // Attached to a group's settings only while it is fitted.
  std::unique_ptr<KVLIterationData> fpMainHistory;
  std::unique_ptr<KVLIterationData> fpPLCIHistory;
  std::unique_ptr<KVLIterationData> fpTypeIHistory;
  std::unique_ptr<KVLIterationData> fpTypeIIIHistory;
  std::unique_ptr<KVLRecordData> fpRecordListener;
};
