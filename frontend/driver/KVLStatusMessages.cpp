/*
 * Turns the fitting component's status codes into host messages. A table pairs each code with a
 * plain text, a split-file text, the kind of its ^1 argument and whether estimates are still
 * shown. Issue picks the plain or split form, with the split-value list, from the state SetSplit
 * stores, so SetSplit must run for each group before that group's reports. Translate resolves keys
 * through the optional catalogue. ReportStatus gives two codes their own texts, looks the rest up
 * in the table and fills the argument, while the other Report methods issue fixed texts through
 * the same Issue path.
 */
#include "frontend/driver/KVLStatusMessages.h"

#include <array>
#include <string_view>

#include "frontend/command/KVLDistLinkRules.h"
#include "host/procedure/output/BpComposite.h"
#include "host/procedure/output/BpError.h"
#include "host/procedure/output/TextFormat.h"

using QVR::ErrorCode;
using QVR::QVRStatus;

namespace {

// What a text's "^1" stands for.
enum class Argument {
  None,
  EmmeansRequest,  // the request's number (the status's first integer detail is its index)
  WorkCorr,        // "AR(1)" or "m-dependent"
  Link,            // the translated link name
};

// One row per status code. FindText returns the first matching row, so a second row with the same
// code would never be read.
struct StatusText {
  ErrorCode fCode;
  std::string_view fPlain;
  std::string_view fSplit;  // empty: the plain form is used under split files too
  Argument fArgument = Argument::None;
  bool fbEstimatesShown = false;  // the estimates are shown despite the warning
};

// Codes 130018 and 130073 choose between two texts and are handled apart.
constexpr std::array kTexts{
    StatusText{ErrorCode::InvalidSettings, "Component Settings are invalid...",
               "Component Settings are invalid for split [%1 = %2:,^1 = ^2:]1..."},
    StatusText{ErrorCode::StepHalvingProblem, "Max number of step-halving reached ...",
               "Max number of step-halving reached for split [%1 = %2:,^1 = ^2:]1 ...", Argument::None, true},
    StatusText{ErrorCode::InitialValueFailed, "Initial Value Failed...",
               "Initial Value Failed for split [%1 = %2:,^1 = ^2:]1..."},
    StatusText{ErrorCode::OneCategCompareFactor,
               "The compared factor has at most one level on estimated marginal means request number ^1...",
               "The compared factor has at most one level on estimated marginal means request number ^1 for split "
               "file [%1 = %2:,^1 = ^2:]2.",
               Argument::EmmeansRequest},
    StatusText{ErrorCode::CompleteSeparation, "The log likelihood value is approaching zero.",
               "The log likelihood value is approaching zero for split [%1 = %2:,^1 = ^2:]1 ...", Argument::None,
               true},
    StatusText{ErrorCode::QuasiCompleteSeparation, "A quasi-complete separation may exist in the data.",
               "A quasi-complete separation may exist in the data for split [%1 = %2:,^1 = ^2:]1 ...",
               Argument::None, true},
    StatusText{ErrorCode::CasesWithSameSubjWS, "Same subject and within-subject values...",
               "Same subject and within-subject values for split file [%1 = %2:,^1 = ^2:]1 ..."},
    StatusText{ErrorCode::NotEqualSpacedWSEffect, "The within-subject effect is not equally spaced for type ^1...",
               "The within-subject effect is not equally spaced for type ^1 in split file [%1 = %2:,^1 = ^2:]2 ...",
               Argument::WorkCorr},
    StatusText{ErrorCode::DegreeFreedomIsZero, "The scale parameter cannot be computed...",
               "The scale parameter cannot be computed for split [%1 = %2:,^1 = ^2:]1 ..."},
    StatusText{ErrorCode::DevianceChiSquareIsZero, "The scale parameter is estimated to be zero...",
               "The scale parameter is estimated to be zero for split [%1 = %2:,^1 = ^2:]1 ..."},
    StatusText{ErrorCode::PearsonChiSquareIsZero, "The scale parameter is estimated to be zero...",
               "The scale parameter is estimated to be zero for split [%1 = %2:,^1 = ^2:]1 ..."},
    StatusText{ErrorCode::CorrFixedNumberMismatch,
               "The specified list of numbers defining a fixed working correlation matrix is invalid.",
               "The specified list of numbers defining a fixed working correlation matrix is invalid for split "
               "file [%1 = %2:,^1 = ^2:]1."},
    StatusText{ErrorCode::CorrFixedNumberOutRange,
               "The specified list of numbers defining a fixed working correlation matrix is invalid.",
               "The specified list of numbers defining a fixed working correlation matrix is invalid for split "
               "file [%1 = %2:,^1 = ^2:]1."},
    StatusText{ErrorCode::SingularHessian, "An unexpected singularity in the Hessian matrix was encountered.",
               "An unexpected singularity in the Hessian matrix was encountered for split [%1 = %2:,^1 = ^2:]1 ...",
               Argument::None, true},
    StatusText{ErrorCode::HessianNotPositiveDefinite,
               "All convergence criteria are satisfied. but the final Hessian matrix is not positive definite.",
               "All convergence criteria are satisfied, but the final Hessian matrix for split [%1 = %2:,^1 = ^2:]1 "
               "...",
               Argument::None, true},
    StatusText{ErrorCode::MeanForLinkOutOfRange, "The mean estimate is out of range for the ^1 link function...",
               "The mean estimate is out of range for the ^1 link function for split [%1 = %2:,^1 = ^2:]1 ...",
               Argument::Link},
    StatusText{ErrorCode::InvalidRecordsForLinkFunction,
               "There is at least one invalid case in the last iteration ^1...",
               "There is at least one invalid case in the last iteration ^1 for split file [%1 = %2:,^1 = ^2:]2 ...",
               Argument::Link},
    StatusText{ErrorCode::ScaleIsZero, "Scale parameter is zero...",
               "Scale parameter is zero for split file [%1 = %2:,^1 = ^2:]1 ..."},
    StatusText{ErrorCode::CasesWithDiffFW, "Different weights in subject...",
               "Different weights in subject for split file [%1 = %2:,^1 = ^2:]1 ..."},
    StatusText{ErrorCode::InvalidRecordsOverflow, "Invalid records overflow...",
               "Invalid records overflow for split file [%1 = %2:,^1 = ^2:]1 ..."},
    StatusText{ErrorCode::HessianConvergenceNotMet, "Convergence was achieved, but no Hessian convergence ...",
               "Convergence achieved, no Hessian in split [%1 = %2:,^1 = ^2:]1 ...", Argument::None, true},
    StatusText{ErrorCode::NewPass, "Failed to open file for new pass...",
               "Failed to open file for new pass for split [%1 = %2:,^1 = ^2:]1..."},
    StatusText{ErrorCode::PostEstimation, "Post estimation failed ...",
               "Post estimation failed for split [%1 = %2:,^1 = ^2:]1 ..."},
    StatusText{ErrorCode::OutputFileError, "Output file error...", "Output file error for split [%1 = %2:,^1 = ^2:]1..."},
    StatusText{ErrorCode::PLCINoDataTransNumericalProblem,
               "Numerical problem when PLCI and no data transformation.", ""},
};

// Scans the table by numeric code and returns null for a code without a row, which ReportStatus
// reports as an internal error.
const StatusText* FindText(uint32_t code) {
  for (const StatusText& t : kTexts) {
    if (static_cast<uint32_t>(t.fCode) == code) return &t;
  }
  return nullptr;
}

// The component's internal signals, and the stop the host asked for (the
// host reports the cancellation itself).
bool IsSilent(uint32_t code) {
  // A silent code makes ReportStatus return false without a message, so it never marks estimates
  // as shown.
  return code == QVRStatus::kCancelledCode || code == static_cast<uint32_t>(ErrorCode::LMatrixEmpty) ||
         code == static_cast<uint32_t>(ErrorCode::LoopIterLargeMaxIter) ||
         code == static_cast<uint32_t>(ErrorCode::PerfectFit);
}

} // namespace

// The split values are kept only while splits are active; otherwise the list is emptied, since
// only split-form messages read it.
void KVLStatusMessages::SetSplit(bool splitActive, std::vector<BpSplitValue> values) {
  fbSplitActive = splitActive;
  fvSplit = splitActive ? std::move(values) : std::vector<BpSplitValue>{};
}

// Without a catalogue the key itself is returned as the text.
std::string KVLStatusMessages::Translate(const std::string& key) const {
  return fpCatalogue != nullptr ? fpCatalogue->LookUp(key) : key;
}

void KVLStatusMessages::Issue(MessageLevel level, const std::string& plainKey, const std::string& splitKey,
                              const std::vector<std::string>& args) {
  // The split form needs both active splits and a split text; an empty split key falls back to the
  // plain text even under split files, and then no split list is attached.
  const bool splitForm = fbSplitActive && !splitKey.empty();
  BpComposite message(splitForm ? splitKey : plainKey);
  // Arguments are added before the split list. The split texts number their list one past their
  // own arguments, as in ]1 with none and ]2 after ^1.
  for (const std::string& a : args) message.Add(a);
  if (splitForm) message.SplitList(fvSplit);
  message.Finish();
  BpError(fSink, fpCatalogue, level).Show(message);
}

bool KVLStatusMessages::ReportStatus(const QVRStatus& status, const KVLStatusDetails& details) {
  // Severity is read before any branch because each branch derives its message level from it.
  if (status.IsOK() || IsSilent(status.GetCode())) return false;
  // Under split files every split-form message is a warning; the plain form
  // keeps the status's severity.
  const bool error = status.IsError();
  // The link name is translated once here because both the all-invalid texts and the rows with a
  // Link argument use it.
  const std::string linkName = Translate(KVLDistLinkRules::LinkNameKey(details.fLink));

  // The status's severity picks the error or the warning text. The level is Error only for an
  // error status outside split files.
  if (status.HasCode(ErrorCode::CantBuildModel)) {
    const MessageLevel level = error && !fbSplitActive ? MessageLevel::Error : MessageLevel::Warning;
    if (error) {
      Issue(level, "Error building model...", "Error building model for split [%1 = %2:,^1 = ^2:]1...", {});
    } else {
      Issue(level, "Warning building model...", "Warning building model for split [%1 = %2:,^1 = ^2:]1...", {});
    }
    return false;
  }
  if (status.HasCode(ErrorCode::AllInvalidRecordsForLinkFunction)) {
    const MessageLevel level = error && !fbSplitActive ? MessageLevel::Error : MessageLevel::Warning;
    // Whether the main iteration history has rows picks between the two texts; the level rule is
    // the same as for model building.
    if (details.fbMainHistoryHasRows) {
      Issue(level, "All cases are invalid with link ^1...",
            "All cases are invalid with link ^1 for split file [%1 = %2:,^1 = ^2:]2 ...", {linkName});
    } else {
      Issue(level, "All cases are invalid with link ^1 no history...",
            "All cases are invalid with link ^1 no history for split file [%1 = %2:,^1 = ^2:]2 ...", {linkName});
    }
    return false;
  }

  const StatusText* text = FindText(status.GetCode());
  // A code without a row still produces a message, as an internal error, so no unknown status goes
  // unreported.
  if (text == nullptr) {
    const MessageLevel level = error && !fbSplitActive ? MessageLevel::Error : MessageLevel::Warning;
    Issue(level, "Internal error ...", "Internal error for split [%1 = %2:,^1 = ^2:]1 ...", {});
    return false;
  }
  // Unlike the branches above, the level follows whether the split text is really used. A row with
  // an empty split text therefore keeps an error status at Error even under split files.
  const bool splitForm = fbSplitActive && !text->fSplit.empty();
  const MessageLevel level = error && !splitForm ? MessageLevel::Error : MessageLevel::Warning;
  std::vector<std::string> args;
  switch (text->fArgument) {
    case Argument::None: break;
    // The first integer detail is a zero-based request index shown one-based, so index 0 reads as
    // request number 1.
    case Argument::EmmeansRequest: args.push_back(std::to_string(status.GetIntParam(0) + 1)); break;
    case Argument::WorkCorr:
      // The structure's name, itself a text with an argument: "AR(1)" or "2-dependent".
      args.push_back(StructureName(details));
      break;
    case Argument::Link: args.push_back(linkName); break;
  }
  Issue(level, std::string(text->fPlain), std::string(text->fSplit), args);
  // The note's argument order takes detail 2 as the measurement count, detail 0 as the values
  // needed and detail 1 as the values given; the note appears only when a measurement count was
  // supplied. One value per pair means 4 measurements call for 6 values.
  if (status.HasCode(ErrorCode::CorrFixedNumberMismatch) && status.GetIntParam(2) > 0) {
    // The count the list must have: one value per pair of measurements.
    Issue(MessageLevel::Note,
          "The working correlation has ^1 measurements, so CORRTYPE=FIXED needs ^2 values (its lower triangle, row "
          "by row); the list has ^3.",
          "",
          {std::to_string(status.GetIntParam(2)), std::to_string(status.GetIntParam(0)),
           std::to_string(status.GetIntParam(1))});
  }
  // Errors return false even when their row sets fbEstimatesShown, so only a shown warning can
  // report that estimates appear.
  return text->fbEstimatesShown && status.IsWarning();
}

bool KVLStatusMessages::ReportWarnings(const QVR::QVRWarningList& warnings, const KVLStatusDetails& details) {
  bool estimatesShown = false;
  // ReportStatus comes first in the OR so it runs for every warning; with the order reversed, the
  // first true result would skip reporting all later warnings.
  for (const QVRStatus& w : warnings) estimatesShown = ReportStatus(w, details) || estimatesShown;
  return estimatesShown;
}

// A warning at either form; the stored split state picks the text.
void KVLStatusMessages::ReportMaxIterations() {
  Issue(MessageLevel::Warning, "The maximum number of iterations was reached but convergence was not achieved...",
        "The maximum number of iterations was reached but convergence was not achieved for split [%1 = %2:,^1 = "
        "^2:]1 ...",
        {});
}

// There is no split text, so the same plain warning appears under split files; the procedure name
// fills ^1 untranslated.
void KVLStatusMessages::ReportProcedureContinues() {
  Issue(MessageLevel::Warning, "^1 procedure continues ...", "", {"KORVEL"});
}

// Issued only under split files, and always in split form, since both keys are the same split
// text.
void KVLStatusMessages::ReportNoMatrixFile() {
  if (!fbSplitActive) return;
  Issue(MessageLevel::Warning, "No matrix file output for split [%1 = %2:,^1 = ^2:]1...",
        "No matrix file output for split [%1 = %2:,^1 = ^2:]1...", {});
}

// The caller chooses the level. The link name is looked up through the catalogue before the
// message itself is built, and it fills ^1 in both forms.
void KVLStatusMessages::ReportAllZeroResponse(MessageLevel level, const KVLStatusDetails& details) {
  const std::string linkName = Translate(KVLDistLinkRules::LinkNameKey(details.fLink));
  Issue(level,
        "The dependent variable is 0 in every case: the likelihood is largest where the estimated mean is 0, at "
        "the edge of the values that the ^1 link function and the distribution allow, so the maximum likelihood "
        "estimates do not exist. The cases are valid; the model needs some values above 0.",
        "The dependent variable is 0 in every case of split [%1 = %2:,^1 = ^2:]2: the likelihood is largest "
        "where the estimated mean is 0, at the edge of the values that the ^1 link function and the distribution "
        "allow, so the maximum likelihood estimates do not exist. The cases are valid; the model needs some "
        "values above 0.",
        {linkName});
}

// Nothing is issued for a count of zero or less. When every group failed (notFitted at least
// groups) the message is an error, otherwise a warning; with 2 of 5 failed it reads "2 of the 5
// split groups could not be fitted". Neither text has a split form, since both sum over all
// groups.
void KVLStatusMessages::ReportSplitsNotFitted(int notFitted, int groups) {
  if (notFitted <= 0) return;
  if (notFitted >= groups) {
    Issue(MessageLevel::Error, "No split group could be fitted (^1 groups); the messages above say why.", "",
          {std::to_string(groups)});
    return;
  }
  Issue(MessageLevel::Warning, "^1 of the ^2 split groups could not be fitted; the messages above say why.", "",
        {std::to_string(notFitted), std::to_string(groups)});
}

// AR1 passes the literal "1" into the translated "AR(^1)", and m-dependent fills in fMDependent,
// so 2 gives "2-dependent". A value outside the switch yields an empty name.
std::string KVLStatusMessages::StructureName(const KVLStatusDetails& details) const {
  using W = QVR::WorkCorrType;
  switch (details.fWorkCorr) {
    case W::MDependent: return FormatText(Translate("^1-dependent"), {std::to_string(details.fMDependent)});
    case W::AR1: return FormatText(Translate("AR(^1)"), {"1"});
    case W::Exchangeable: return Translate("Exchangeable");
    case W::Unstructured: return Translate("Unstructured");
    case W::Independent: return Translate("Independent");
    case W::Fixed: return Translate("Fixed");
  }
  return {};
}

void KVLStatusMessages::ReportCorrelationsNotEstimated(const KVLStatusDetails& details, bool none) {
  // When none is true, the whole structure failed and the model fell back to independence;
  // otherwise only some correlations were taken as 0. Both texts name the structure through
  // StructureName.
  if (none) {
    Issue(MessageLevel::Warning,
          "The ^1 working correlation could not be estimated: no subject has a pair of measurements that it "
          "uses (every subject has one measurement, for example). The model was fitted as for independent "
          "measurements.",
          "The ^1 working correlation could not be estimated for split [%1 = %2:,^1 = ^2:]2: no subject has a "
          "pair of measurements that it uses (every subject has one measurement, for example). The model was "
          "fitted as for independent measurements.",
          {StructureName(details)});
    return;
  }
  Issue(MessageLevel::Warning,
        "Some correlations of the ^1 working correlation could not be estimated: no subject has the pair of "
        "measurements that estimates them. They were taken as 0 in the fit.",
        "Some correlations of the ^1 working correlation could not be estimated for split [%1 = %2:,^1 = ^2:]2: "
        "no subject has the pair of measurements that estimates them. They were taken as 0 in the fit.",
        {StructureName(details)});
}

void KVLStatusMessages::ReportNoSavedValues() {
  // A warning whose split form names the group whose saved values are left missing.
  Issue(MessageLevel::Warning, "The saved variables cannot be computed for this model; they are left missing.",
        "The saved variables cannot be computed for split [%1 = %2:,^1 = ^2:]1; they are left missing.", {});
}

void KVLStatusMessages::ReportSavedVariableNotMade(const std::string& name) {
  // Plain form only, even under split files; the variable name fills ^1 as given, without
  // translation.
  Issue(MessageLevel::Warning, "The data set already has a variable ^1; SAVE does not make it.", "", {name});
}
