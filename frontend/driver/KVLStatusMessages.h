// The procedure's messages about the component's status and about the fit of
// a split group, in a plain form and, under split files, a split form that
// names the split group's values.
//
// A status code selects a text. The message is an error when the status is an
// error and split files are off; it is a warning for a warning status and for
// every split-form message (under split files one group's failure does not end
// the run). An OK status issues nothing, and so do the codes that the
// component uses as internal signals (130032, 130051, 130075). A code without
// a text of its own issues "Internal error ...".
#pragma once

#include <string>
#include <vector>

#include "engine/settings/QVREnums.h"
#include "engine/settings/QVRStatus.h"
#include "host/procedure/output/BpSplitValue.h"
#include "host/procedure/output/MessageSink.h"
#include "host/procedure/output/TextCatalogue.h"

// What some texts name besides the status itself.
struct KVLStatusDetails {
  QVR::LinkType fLink = QVR::LinkType::Identity;           // 130071, 130072, 130073
  QVR::WorkCorrType fWorkCorr = QVR::WorkCorrType::Independent;  // 130055
  int fMDependent = 1;                                     // 130055 with m-dependent
  bool fbMainHistoryHasRows = false;                       // 130073: which of its two texts
};

class KVLStatusMessages {
 public:
  // `sink` receives the finished messages, translated through `catalogue`
  // (may be null); both must outlive this object.
  KVLStatusMessages(IMessageSink& sink, const ITextCatalogue* catalogue) : fSink(sink), fpCatalogue(catalogue) {}

  // The split group whose messages follow; `splitActive` false: split files off.
  void SetSplit(bool splitActive, std::vector<BpSplitValue> values);
  bool IsSplitActive() const { return fbSplitActive; }
  const std::vector<BpSplitValue>& GetSplit() const { return fvSplit; }

  // Issues the status's message. True when the code is one under which the
  // estimates are still shown (step-halving, separation, Hessian problems,
  // no Hessian convergence) and the message was issued.
  bool ReportStatus(const QVR::QVRStatus& status, const KVLStatusDetails& details);
  // Each status of a merged warning list in order; true when any of them is
  // one under which the estimates are still shown.
  bool ReportWarnings(const QVR::QVRWarningList& warnings, const KVLStatusDetails& details);

  // "The maximum number of iterations was reached but convergence was not achieved...".
  void ReportMaxIterations();
  // "^1 procedure continues ..." with "KORVEL", after the warnings above.
  void ReportProcedureContinues();
  // "No matrix file output for split ..." (split form only; nothing without split files).
  void ReportNoMatrixFile();
  // Why a count model (Poisson, negative binomial, Tweedie) whose response
  // is 0 in every case cannot be fitted: the likelihood is largest at a
  // mean of 0, on the boundary, so the estimates do not exist although
  // every case is valid. `level` is that of the failure it explains.
  void ReportAllZeroResponse(MessageLevel level, const KVLStatusDetails& details);
  // The end of a split-file run in which `notFitted` of the `groups` split
  // groups were not fitted: an error when none was fitted (the run failed),
  // else a warning. Always in the plain form.
  void ReportSplitsNotFitted(int notFitted, int groups);
  // Correlations of the working correlation structure `details.fWorkCorr`
  // that could not be estimated (no subject has the pair of measurements
  // that estimates them) and were taken as 0: all of them (`none`), or some.
  void ReportCorrelationsNotEstimated(const KVLStatusDetails& details, bool none);
  // The saved variables of a fitted group cannot be computed (the statistics
  // asked for need what its fit lacks): they stay missing.
  void ReportNoSavedValues();
  // A SAVE variable whose name the data set holds by then is not made.
  void ReportSavedVariableNotMade(const std::string& name);

 private:
  // A message of `key` (plain or split form) with `args`; under split files the
  // split values follow as the last argument.
  void Issue(MessageLevel level, const std::string& plainKey, const std::string& splitKey,
             const std::vector<std::string>& args);
  std::string Translate(const std::string& key) const;
  // The working correlation structure's name, translated.
  std::string StructureName(const KVLStatusDetails& details) const;

  IMessageSink& fSink;
  const ITextCatalogue* fpCatalogue;
  bool fbSplitActive = false;
  std::vector<BpSplitValue> fvSplit;
};
