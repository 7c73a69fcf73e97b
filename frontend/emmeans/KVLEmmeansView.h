// What the tables of one marginal-means request read: where they go (the
// request's heading), the split group's context, the component's result and
// the request as the command gave it (its reference value and metric as
// written). The table builders of the request share it.
#pragma once

#include <string>
#include <vector>

#include "engine/settings/QVREmmeansSpec.h"
#include "frontend/command/KVLEmmeansRequest.h"
#include "frontend/tables/KVLTableContext.h"
#include "host/procedure/output/BpHeading.h"
#include "host/procedure/output/BpProcedure.h"
#include "inference/emmeans/QVREmmeansResult.h"

class BpPivotTable;
class BpCategory;

struct KVLEmmeansView {
  BpProcedure& fProcedure;
  BpHeading& fHeading;
  const KVLTableContext& fContext;
  const QVREmmeansResult& fResult;
  const KVLEmmeansRequest& fRequest;

  const QVR::QVREmmeansSpec& Spec() const { return fResult.fSpec; }
  int CompareColumn() const { return fResult.fSpec.GetCompareFactor(); }
  std::string Name(int column) const;
  // α of the intervals: 1 − CILEVEL/100.
  double Alpha() const;
  // "^1 Wald Confidence Interval" with the level in percent (or its form
  // for differences).
  BpString IntervalLabel(bool difference) const;
};

// Outer row dimensions of a table for the request's factors other than the
// compared one, each with the levels that head a block: the categories of
// block b are fvCategories[b] (empty without other factors).
struct KVLEmmeansBlockRows {
  std::vector<std::vector<const BpCategory*>> fvCategories;
};
KVLEmmeansBlockRows AddBlockRows(BpPivotTable& table, const KVLEmmeansView& view);

namespace KVLEmmeansTables {

// "Contrast Coefficients" (PRINT LMATRIX), "Individual Test Results" and
// "Overall Test Results" of a contrast other than the pairwise one.
void MakeContrasts(const KVLEmmeansView& view);
// "Pairwise Comparisons" and "Overall Test Results".
void MakePairwise(const KVLEmmeansView& view);
// The warnings of a request, issued before its tables.
void IssueWarnings(const KVLEmmeansView& view);

} // namespace KVLEmmeansTables
