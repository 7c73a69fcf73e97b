// The texts of the marginal-means tables that depend on the request: the
// title of a contrast, the label of each contrast row, and the significance
// column of an adjustment method. Level texts are the value labels of the
// compared factor's categories (or the values).
#pragma once

#include <cstdint>

#include "engine/settings/QVREmmeansEnums.h"
#include "host/procedure/output/BpCellText.h"

struct QVREmmeansBlock;
class KVLColumnLabels;

namespace KVLEmmeansLabels {

// "^1 Deviation Contrast", "^1 Difference Contrast", "^1 Helmert Contrast",
// "^1 Polynomial Contrast", "^1 Repeated Contrast", "^1 Simple Contrast" with
// the compared factor's name (pairwise comparisons have no such title).
BpString ContrastTitle(QVR::ContrastType type, const std::string& factor);

// Row r of a block's contrast matrix:
//   deviation   "Level ^1 vs mean" (level r)
//   difference  "Level ^1 vs previous" (level r + 1)
//   Helmert     "Level ^1 vs later", the last row "Level ^1 vs last"
//   polynomial  "Linear", "Quadratic", "Cubic", then "Order ^1" (r + 1)
//   repeated    "Level ^1 vs ^2" (level r against level r + 1)
//   simple      "Level ^1 vs ^2" (a level against the reference)
BpString ContrastRowLabel(QVR::ContrastType type, const QVREmmeansBlock& block, int32_t row, int32_t factorColumn,
                          const KVLColumnLabels& labels);

// "Sig.", "Bonferroni Sig.", "Sequential Bonferroni Sig.", "Sidak Sig.",
// "Sequential Sidak Sig.".
BpString SignificanceLabel(QVR::PAdjustType method);

} // namespace KVLEmmeansLabels
