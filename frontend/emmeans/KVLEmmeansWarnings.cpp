// The warnings of a marginal-means request, issued under its heading before
// its tables: what became of the polynomial metric, of a compared factor
// with a single level and of the simple contrast's reference, and which
// comparisons an incomplete design left out. Under split files each has a
// form naming the split group.
#include <string>
#include <vector>

#include "frontend/tables/KVLTableLabels.h"
#include "frontend/emmeans/KVLEmmeansView.h"
#include "host/procedure/output/BpComposite.h"
#include "host/procedure/output/BpError.h"

using QVR::ErrorCode;

namespace {

// Checks the overall status first and then each warning of the result, so a code counts whether
// the request failed with it or only warned with it.
bool Has(const QVREmmeansResult& result, ErrorCode code) {
  if (result.fStatus.HasCode(code)) return true;
  for (const QVR::QVRStatus& w : result.fvWarnings) {
    if (w.HasCode(code)) return true;
  }
  return false;
}

// A warning in its plain form, or with the split values appended as the
// last argument under split files.
void Warn(const KVLEmmeansView& view, const char* plain, const char* split, const std::vector<std::string>& args) {
  // This is the procedure's current split group; an empty list means split files are off.
  const std::vector<BpSplitValue>& values = view.fProcedure.GetSplit();
  // The split form is used only when split files are on and a split text exists. A null split text
  // falls back to the plain text even under split files, and then no split values are appended.
  BpComposite message(values.empty() || split == nullptr ? plain : split);
  for (const std::string& a : args) message.Add(a);
  if (!values.empty() && split != nullptr) message.SplitList(values);
  BpError(view.fProcedure, MessageLevel::Warning).Show(message.Finish());
}

// Follows a metric warning with the metric as the command wrote it, each value formatted as a
// number and joined through the sublist pattern. It has no split form.
void EchoMetric(const KVLEmmeansView& view) {
  BpComposite message("Metric = [%1:,^1:]1");
  message.Sublist();
  for (const double value : view.fRequest.fvMetric) message.Add(KVLTableLabels::NumberText(value));
  message.EndSublist();
  BpError(view.fProcedure, MessageLevel::Warning).Show(message.Finish());
}

} // namespace

namespace KVLEmmeansTables {

void IssueWarnings(const KVLEmmeansView& view) {
  const QVREmmeansResult& result = view.fResult;
  const int compare = view.CompareColumn();
  // Without a compared factor (a column below 0) the factor name is empty, and the texts still
  // receive it as ^1.
  const std::string factor = compare >= 0 ? view.Name(compare) : std::string();
  // Requests are numbered from 1 in the texts.
  const std::string request = std::to_string(result.fIndex + 1);

  if (Has(result, ErrorCode::PolynShortMetric)) {
    Warn(view, "Metric values for ^1 less than number factor levels",
         "Metric values ^1 less than number levels split [%1 = %2:,^1 = ^2:]2", {factor});
    EchoMetric(view);
  }
  if (Has(result, ErrorCode::PolynLongMetric)) {
    Warn(view, "Metric values for ^1 more than number factor levels",
         "Metric values ^1 more than number levels split [%1 = %2:,^1 = ^2:]2", {factor});
    EchoMetric(view);
  }
  if (Has(result, ErrorCode::OneCategCompareFactor)) {
    Warn(view, "Compare factor has only one level for ^1", "Compare factor has one level ^1 split [%1 = %2:,^1 = ^2:]2",
         {factor});
    // A second warning, with no split form, follows the one-level warning.
    Warn(view, "Cannot form estimable function because factor has only 1 level", nullptr, {});
  }
  // The reference warnings apply only to a simple contrast that has a compared factor.
  if (view.Spec().fContrastType == QVR::ContrastType::Simple && compare >= 0) {
    if (Has(result, ErrorCode::InvalidContrastCateg)) {
      // The command's reference text is echoed exactly as written, because it matched no level.
      Warn(view, "Ref.cat.^1 does not exist. Last level of ^2 is used", nullptr, {view.fRequest.fSimpleRef.fText, factor});
    } else if (!view.fRequest.fSimpleRef.fbSet) {
      Warn(view, "Last factor level is used as reference category for ^1", nullptr, {factor});
    }
    // Each block whose reference level has no estimated mean gets its own warning naming that
    // block's combination. The compared factor's slot is skipped, so only the other factors appear
    // in the combination.
    for (const QVREmmeansBlock& block : result.fvBlocks) {
      if (!block.fbReferenceAbsent) continue;
      std::vector<std::vector<std::string>> levels;
      for (size_t f = 0; f < view.Spec().fvFactors.size(); ++f) {
        if (static_cast<int32_t>(f) == result.fCompareSlot) continue;
        const int32_t column = view.Spec().fvFactors[f];
        // Each element is a (name, level text) pair; the list is joined into a single text
        // argument.
        levels.push_back({view.Name(column), view.fContext.fLabels.GetCategoryText(column, block.fvCategories[f])});
      }
      Warn(view, "Ref.cat.^1 does not exist for factor combinations ^2", nullptr,
           {view.fRequest.fSimpleRef.fText, TextArgument::List(levels).Joined()});
    }
  }
  if (Has(result, ErrorCode::IncompleteCompareFactor)) {
    Warn(view, "Some levels of ^1 have no estimated marginal mean in some combinations of the other factors; "
               "they are left out of the comparisons there.",
         "Some levels of ^1 have no estimated marginal mean in some combinations of the other factors in split "
         "[%1 = %2:,^1 = ^2:]2; they are left out of the comparisons there.",
         {factor});
  }
  // When the one-level combination made the request fail, the text says that the request is not
  // reported and names its number; the split list is then ^3, after the factor and the number.
  // When it was only a warning, the text says only that no pairwise comparisons are made there.
  if (result.fStatus.HasCode(ErrorCode::OneCategCompareCombination)) {
    Warn(view, "^1 has a single level with an estimated marginal mean in some combination of the other factors; the "
               "contrast cannot be formed and estimated marginal means request ^2 is not reported.",
         "^1 has a single level with an estimated marginal mean in some combination of the other factors in split "
         "[%1 = %2:,^1 = ^2:]3; the contrast cannot be formed and estimated marginal means request ^2 is not "
         "reported.",
         {factor, request});
  } else if (Has(result, ErrorCode::OneCategCompareCombination)) {
    Warn(view, "^1 has a single level with an estimated marginal mean in some combination of the other factors; no "
               "pairwise comparisons are made there.",
         "^1 has a single level with an estimated marginal mean in some combination of the other factors in split "
         "[%1 = %2:,^1 = ^2:]2; no pairwise comparisons are made there.",
         {factor});
  }
  // This text has no split form.
  if (Has(result, ErrorCode::HiRefCatDifferent)) {
    Warn(view, "In some combinations of the other factors the last level of ^1 with an estimated marginal mean is "
               "not its highest category; that level is the reference category there.",
         nullptr, {factor});
  }
  // A generic failure warning covers the errors that have no text of their own above. A one-level
  // factor, a short metric and a one-level combination are left out, and a cancelled request gets
  // no failure warning.
  if (result.fStatus.IsError() && !result.fStatus.HasCode(ErrorCode::OneCategCompareFactor) &&
      !result.fStatus.HasCode(ErrorCode::PolynShortMetric) &&
      !result.fStatus.HasCode(ErrorCode::OneCategCompareCombination) && !result.fStatus.IsCancelled()) {
    Warn(view, "Estimated marginal means request ^1 could not be computed.",
         "Estimated marginal means request ^1 could not be computed for split [%1 = %2:,^1 = ^2:]2.", {request});
  }
}

} // namespace KVLEmmeansTables
