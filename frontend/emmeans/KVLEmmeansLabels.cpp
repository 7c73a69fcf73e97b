/*
 * Builds the request-dependent texts of the marginal-means tables: a contrast's title from its
 * type and the compared factor's name, each contrast row's label from the row index and the
 * block's compared levels, and the heading of the significance column from the p-value adjustment.
 * Level texts come from the column labels through the block's list of level codes, so each row
 * index is first turned into a position in fvLevels and then into a label.
 */
#include "frontend/emmeans/KVLEmmeansLabels.h"

#include <algorithm>
#include <string>

#include "frontend/tables/KVLTableLabels.h"
#include "inference/emmeans/QVREmmeansResult.h"

namespace KVLEmmeansLabels {

using QVR::ContrastType;

// Pairwise has no title of its own and falls out of the switch, as does any value outside the
// listed cases, so both get "Pairwise Comparisons".
BpString ContrastTitle(ContrastType type, const std::string& factor) {
  switch (type) {
    case ContrastType::Deviation: return BpString("^1 Deviation Contrast", {factor});
    case ContrastType::Difference: return BpString("^1 Difference Contrast", {factor});
    case ContrastType::Helmert: return BpString("^1 Helmert Contrast", {factor});
    case ContrastType::Polynomial: return BpString("^1 Polynomial Contrast", {factor});
    case ContrastType::Repeated: return BpString("^1 Repeated Contrast", {factor});
    case ContrastType::Simple: return BpString("^1 Simple Contrast", {factor});
    case ContrastType::Pairwise: break;
  }
  return BpString("Pairwise Comparisons");
}

// Pairwise and any unlisted type fall through to the row number counted from 1, shown verbatim
// without translation.
BpString ContrastRowLabel(ContrastType type, const QVREmmeansBlock& block, int32_t row, int32_t factorColumn,
                          const KVLColumnLabels& labels) {
  // Takes a position in block.fvLevels, not a category code; the code found at that position is
  // what gets labelled.
  const auto level = [&](int32_t position) {
    return labels.GetCategoryText(factorColumn, block.fvLevels[static_cast<size_t>(position)]);
  };
  const auto nRows = static_cast<int32_t>(block.fContrast.GetNRows());
  switch (type) {
    case ContrastType::Deviation: return BpString("Level ^1 vs mean", {level(row)});
    // Difference row 0 compares the second level with the first, so row r names level r + 1.
    case ContrastType::Difference: return BpString("Level ^1 vs previous", {level(row + 1)});
    case ContrastType::Helmert:
      // Only the last row says "vs last"; with 4 rows, rows 0 to 2 say "vs later" and row 3 says
      // "vs last".
      return row == nRows - 1 ? BpString("Level ^1 vs last", {level(row)}) : BpString("Level ^1 vs later", {level(row)});
    case ContrastType::Polynomial:
      if (row == 0) return BpString("Linear");
      if (row == 1) return BpString("Quadratic");
      if (row == 2) return BpString("Cubic");
      // From row 3 on the order is row + 1, so row 3 prints "Order 4".
      return BpString("Order ^1", {std::to_string(row + 1)});
    case ContrastType::Repeated: return BpString("Level ^1 vs ^2", {level(row), level(row + 1)});
    case ContrastType::Simple: {
      const std::string reference = labels.GetCategoryText(factorColumn, block.fReferenceCategory);
      // Row r compares the r-th level other than the reference q.
      const auto it = std::find(block.fvLevels.begin(), block.fvLevels.end(), block.fReferenceCategory);
      const auto q = static_cast<int32_t>(it - block.fvLevels.begin());
      // Skips the reference's position q. With level codes {1, 2, 3, 4} and reference 2 (q = 1),
      // rows 0, 1 and 2 take positions 0, 2 and 3, that is codes 1, 3 and 4, each against 2.
      const int32_t position = row < q ? row : row + 1;
      return BpString("Level ^1 vs ^2", {level(position), reference});
    }
    case ContrastType::Pairwise: break;
  }
  return BpString::Verbatim(std::to_string(row + 1));
}

// LSD, and any value outside the switch, give plain "Sig."; every other method prefixes its own
// name.
BpString SignificanceLabel(QVR::PAdjustType method) {
  switch (method) {
    case QVR::PAdjustType::LSD: return "Sig.";
    case QVR::PAdjustType::Bonferroni: return "Bonferroni Sig.";
    case QVR::PAdjustType::SequentialBonferroni: return "Sequential Bonferroni Sig.";
    case QVR::PAdjustType::Sidak: return "Sidak Sig.";
    case QVR::PAdjustType::SequentialSidak: return "Sequential Sidak Sig.";
  }
  return "Sig.";
}

} // namespace KVLEmmeansLabels
