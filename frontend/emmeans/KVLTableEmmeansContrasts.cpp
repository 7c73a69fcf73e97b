// The contrast tables of a marginal-means request: the coefficients, the
// individual tests and the overall test of each block (one combination of
// the request's other factors), and the pairwise comparisons.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/settings/QVRSettings.h"
#include "frontend/tables/KVLTableLabels.h"
#include "frontend/command/KVLValidSpecs.h"
#include "frontend/emmeans/KVLEmmeansLabels.h"
#include "frontend/emmeans/KVLEmmeansView.h"
#include "host/procedure/output/BpPivotTable.h"

namespace {

using Key = std::vector<const BpCategory*>;

// Takes the key by value, so each call returns a new key: the block's categories followed by the
// given ones.
Key With(Key key, std::initializer_list<const BpCategory*> more) {
  key.insert(key.end(), more.begin(), more.end());
  return key;
}

// The other factors of the request, in request order.
std::vector<size_t> OtherSlots(const KVLEmmeansView& view) {
  // Each slot is a position in the spec's factor list; only the compared slot is skipped.
  std::vector<size_t> slots;
  for (size_t f = 0; f < view.Spec().fvFactors.size(); ++f) {
    if (static_cast<int32_t>(f) != view.fResult.fCompareSlot) slots.push_back(f);
  }
  return slots;
}

// The block's combination of the other factors as a list of (name, level).
TextArgument BlockList(const KVLEmmeansView& view, const QVREmmeansBlock& block) {
  std::vector<std::vector<std::string>> elements;
  for (const size_t f : OtherSlots(view)) {
    const int32_t column = view.Spec().fvFactors[f];
    // The level code is read from the block's fvCategories at the same slot as the factor.
    elements.push_back({view.Name(column), view.fContext.fLabels.GetCategoryText(column, block.fvCategories[f])});
  }
  return TextArgument::List(std::move(elements));
}

// "Overall Test Results": per block the Wald test of all its contrasts.
void MakeOverall(const KVLEmmeansView& view) {
  // The table goes under the heading the view holds. For contrasts that is the contrast title's
  // sub-heading; after pairwise comparisons it is the request heading.
  BpPivotTable& table = view.fHeading.PivotTable("OverallTestResults", "Overall Test Results");
  table.Note(view.fContext.ModelNote());
  const std::vector<std::vector<std::string>> compared{{view.Name(view.CompareColumn())}};
  // The note's wording depends on whether other factors split the results into blocks: one effect
  // test, or one simple-effect test per block.
  if (OtherSlots(view).empty()) {
    table.Note(BpString("The Wald chi-square tests the effect of [%1:*^1:]1...", {TextArgument::List(compared)}));
  } else {
    table.Note(BpString("Each Wald chi-square tests the simple effects of [%1:*^1:]1...",
                        {TextArgument::List(compared)}));
  }
  KVLEmmeansBlockRows blocks = AddBlockRows(table, view);
  // With no other factors there are no block dimensions. A one-category "Effect" row named after
  // the compared factor then gives each block a row.
  if (OtherSlots(view).empty()) {
    const BpCategory& only =
        table.Dimension("Effect", BpPlace::Row).Category(BpString::Verbatim(view.Name(view.CompareColumn())));
    for (auto& b : blocks.fvCategories) b.push_back(&only);
  }
  BpDimension& statistics = table.Dimension("Statistics", BpPlace::Column);
  const BpCategory& chi = statistics.Category("Wald Chi-Square");
  const BpCategory& df = statistics.Category("df");
  const BpCategory& sig = statistics.Category("Sig.");
  // Each block gets one row of Wald chi-square, df and significance.
  for (size_t b = 0; b < view.fResult.fvBlocks.size(); ++b) {
    const QVRTestStats& test = view.fResult.fvBlocks[b].fOverall;
    table.Cell(With(blocks.fvCategories[b], {&chi}), BpNumber(test.fWald, BpProcedure::GeneralStat()));
    table.Cell(With(blocks.fvCategories[b], {&df}), BpNumber(test.fDF, BpProcedure::Count()));
    table.Cell(With(blocks.fvCategories[b], {&sig}), BpNumber(test.fSig, BpProcedure::Significance()));
  }
}

// One category per distinct row label of the contrast dimension; per block
// and row its category.
std::vector<std::vector<const BpCategory*>> AddContrastRows(BpDimension& dimension, const KVLEmmeansView& view) {
  const int compare = view.CompareColumn();
  std::map<std::string, const BpCategory*> byText;
  std::vector<std::vector<const BpCategory*>> rows;
  for (const QVREmmeansBlock& block : view.fResult.fvBlocks) {
    std::vector<const BpCategory*>& blockRows = rows.emplace_back();
    for (int r = 0; r < block.fContrast.GetNRows(); ++r) {
      const BpString label =
          KVLEmmeansLabels::ContrastRowLabel(view.Spec().fContrastType, block, r, compare, view.fContext.fLabels);
      // Rows are shared by translated text: labels that read the same in several blocks use one
      // category. The block dimensions then tell those rows apart.
      const std::string text = view.fProcedure.Text(label);
      auto it = byText.find(text);
      // A category is created only the first time a text is seen.
      if (it == byText.end()) it = byText.emplace(text, &dimension.Category(label)).first;
      blockRows.push_back(it->second);
    }
  }
  return rows;
}

void MakeContrastCoefficients(const KVLEmmeansView& view, BpHeading& heading) {
  const KVLTableContext& context = view.fContext;
  // The same gate applies as for the estimation coefficients: PRINT LMATRIX and at least one
  // parameter.
  if (!context.Prints(KVLPrintOption::LMatrix) || context.GetNParameters() == 0) return;
  BpPivotTable& table = heading.PivotTable("ContrastCoefficients", "Contrast Coefficients");
  table.Note(context.ModelNote());
  BpDimension& rows = table.Dimension("Parameter", BpPlace::Row);
  const std::vector<BpCategory*> parameters = context.AddParameters(rows, [](int) { return true; });
  BpDimension& columns = table.Dimension("Contrast", BpPlace::Column);
  const bool grouped = !OtherSlots(view).empty();
  for (const QVREmmeansBlock& block : view.fResult.fvBlocks) {
    // With other factors, each block gets a column group labelled with its combination. Without
    // them, the dimension itself serves as the parent of the categories.
    BpGroup& parent = grouped ? columns.Group(BpString("[%1 = %2:,^1 = ^2:]1", {BlockList(view, block)})) : columns;
    // Row r of the block's L matrix becomes one column, labelled like the test rows; parameter j
    // gets the coefficient at (r, j).
    for (int r = 0; r < block.fLMatrix.GetNRows(); ++r) {
      BpCategory& column = parent.Category(KVLEmmeansLabels::ContrastRowLabel(
          view.Spec().fContrastType, block, r, view.CompareColumn(), context.fLabels));
      for (int j = 0; j < context.GetNParameters(); ++j) {
        column.Cell(*parameters[static_cast<size_t>(j)],
                    BpNumber(block.fLMatrix.GetElem(r, j), BpProcedure::CountOrCoefficent()));
      }
    }
  }
}

// The statistics columns of a contrast's tests: its estimate ("Contrast
// Estimate" or "Mean Difference (I-J)"), "Std. Error", "Wald Chi-Square"
// (individual tests only), "df", the significance of the adjustment method
// and the Wald interval, footnoted as approximate for the sequential methods.
struct TestColumns {
  const BpCategory* fpEstimate = nullptr;
  const BpCategory* fpSE = nullptr;
  const BpCategory* fpChi = nullptr;
  const BpCategory* fpDF = nullptr;
  const BpCategory* fpSig = nullptr;
  const BpCategory* fpLower = nullptr;
  const BpCategory* fpUpper = nullptr;
};

// The categories are created in the order they appear as columns. For pairwise tables fpChi stays
// null, which tells FillTest to skip the chi-square.
TestColumns AddTestColumns(BpPivotTable& table, const KVLEmmeansView& view, bool pairwise) {
  BpDimension& statistics = table.Dimension("Statistics", BpPlace::Column);
  TestColumns c;
  c.fpEstimate = &statistics.Category(pairwise ? "Mean Difference (I-J)" : "Contrast Estimate");
  c.fpSE = &statistics.Category("Std. Error");
  if (!pairwise) c.fpChi = &statistics.Category("Wald Chi-Square");
  c.fpDF = &statistics.Category("df");
  c.fpSig = &statistics.Category(KVLEmmeansLabels::SignificanceLabel(view.Spec().fPAdjustType));
  BpGroup& interval = statistics.Group(view.IntervalLabel(pairwise));
  c.fpLower = &interval.Category("Lower");
  c.fpUpper = &interval.Category("Upper");
  // Only the sequential methods footnote the interval group as approximate.
  if (view.Spec().fPAdjustType == QVR::PAdjustType::SequentialBonferroni ||
      view.Spec().fPAdjustType == QVR::PAdjustType::SequentialSidak) {
    interval.Note("Confidence interval bounds approximate...");
  }
  return c;
}

// The adjusted significance fills the significance column; the chi-square is written only when its
// column exists.
void FillTest(BpPivotTable& table, const TestColumns& c, const Key& at, const QVRTestStats& t) {
  table.Cell(With(at, {c.fpEstimate}), BpNumber(t.fContrastEstimate, BpProcedure::Mean()));
  table.Cell(With(at, {c.fpSE}), BpNumber(t.fStdError, BpProcedure::Mean()));
  if (c.fpChi != nullptr) table.Cell(With(at, {c.fpChi}), BpNumber(t.fWald, BpProcedure::GeneralStat()));
  table.Cell(With(at, {c.fpDF}), BpNumber(t.fDF, BpProcedure::Count()));
  table.Cell(With(at, {c.fpSig}), BpNumber(t.fAdjustedSig, BpProcedure::Significance()));
  table.Cell(With(at, {c.fpLower}), BpNumber(t.fLowerCI, BpProcedure::Mean()));
  table.Cell(With(at, {c.fpUpper}), BpNumber(t.fUpperCI, BpProcedure::Mean()));
}

void MakeIndividualTests(const KVLEmmeansView& view, BpHeading& heading) {
  BpPivotTable& table = heading.PivotTable("IndividualTestResults", "Individual Test Results");
  table.Note(view.fContext.ModelNote());
  const KVLEmmeansBlockRows blocks = AddBlockRows(table, view);
  const std::vector<std::vector<const BpCategory*>> rows =
      AddContrastRows(table.Dimension("Contrast", BpPlace::Row), view);
  // Individual tests use the plain interval label and include the chi-square column.
  const TestColumns columns = AddTestColumns(table, view, false);
  for (size_t b = 0; b < view.fResult.fvBlocks.size(); ++b) {
    const QVREmmeansBlock& block = view.fResult.fvBlocks[b];
    for (size_t r = 0; r < block.fvTests.size(); ++r) {
      // Test r of block b is placed at the row category made for contrast row r of that block.
      FillTest(table, columns, With(blocks.fvCategories[b], {rows[b][r]}), block.fvTests[r]);
    }
  }
}

// The scale footnote of the pairwise comparisons.
BpAnnotation ScaleNote(const KVLEmmeansView& view) {
  const QVR::QVRSettings& settings = view.fContext.fSettings;
  const bool original = view.Spec().fScale == QVR::EmmeansScale::Original;
  const bool eventsTrials = settings.GetDepType() == QVR::DependentType::EventsTrials ||
                            settings.GetDepType() == QVR::DependentType::EventsConstTrials;
  // Events/trials responses name the events variable and the trials. With a constant trials count,
  // the count's number is shown where the trials variable's name would go.
  if (eventsTrials) {
    const std::string trials = settings.GetDepType() == QVR::DependentType::EventsTrials
                                   ? view.Name(settings.GetTrialsIndex())
                                   : KVLTableLabels::NumberText(settings.GetConstTrials());
    // The arguments are ^1 empty, ^2 the events variable, ^3 " / " and ^4 the trials.
    return BpAnnotation(original ? "Pairwise comparisons of emmeans...proportion...^1Events ^2^3Trials ^4"
                                 : "Pairwise comparisons of emmeans...linear...^1Events ^2^3Trials ^4",
                        {"", view.Name(settings.GetEventsIndex()), " / ", trials});
  }
  // Other responses name only the dependent variable.
  return BpAnnotation(original ? "Pairwise comparisons of emmeans based on the original...^1"
                               : "Pairwise comparisons of emmeans based on the linear...^1",
                      {view.Name(settings.GetDepIndex())});
}

} // namespace

// Adds one row dimension per other factor, with the blocks' level codes sorted and deduplicated.
// Each block's list gets its category from each dimension, in factor order. Without other factors
// the lists stay empty, one list per block.
KVLEmmeansBlockRows AddBlockRows(BpPivotTable& table, const KVLEmmeansView& view) {
  const std::vector<QVREmmeansBlock>& blocks = view.fResult.fvBlocks;
  KVLEmmeansBlockRows rows;
  rows.fvCategories.resize(blocks.size());
  for (const size_t f : OtherSlots(view)) {
    const int32_t column = view.Spec().fvFactors[f];
    std::vector<int32_t> levels;
    for (const QVREmmeansBlock& block : blocks) levels.push_back(block.fvCategories[f]);
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    BpDimension& dimension = table.Dimension(view.fContext.fLabels.GetVariableText(column), BpPlace::Row);
    std::map<int32_t, const BpCategory*> byLevel;
    for (const int32_t level : levels) {
      byLevel[level] = &dimension.Category(view.fContext.fLabels.GetCategoryCell(column, level));
    }
    for (size_t b = 0; b < blocks.size(); ++b) rows.fvCategories[b].push_back(byLevel[blocks[b].fvCategories[f]]);
  }
  return rows;
}

namespace KVLEmmeansTables {

void MakeContrasts(const KVLEmmeansView& view) {
  // The contrast tables go under a sub-heading titled by the contrast. The coefficients, the
  // individual tests and the overall test are built in that order.
  BpHeading& heading =
      view.fHeading.Heading(KVLEmmeansLabels::ContrastTitle(view.Spec().fContrastType, view.Name(view.CompareColumn())));
  MakeContrastCoefficients(view, heading);
  MakeIndividualTests(view, heading);
  // MakeOverall puts its table under the view's heading, so this copy with the sub-heading sends
  // the overall test there.
  const KVLEmmeansView inner{view.fProcedure, heading, view.fContext, view.fResult, view.fRequest};
  MakeOverall(inner);
}

void MakePairwise(const KVLEmmeansView& view) {
  const std::string factor = view.Name(view.CompareColumn());
  const std::vector<std::vector<std::string>> compared{{factor}};
  BpPivotTable& table = view.fHeading.PivotTable("PairwiseComparisons", "Pairwise Comparisons");
  table.Note(view.fContext.ModelNote());
  // A one-level compared factor gets the message as the table's single cell. It gets no
  // comparisons and no overall test.
  if (view.fResult.fStatus.HasCode(QVR::ErrorCode::OneCategCompareFactor)) {
    // The note stands in for the comparisons: the table's one cell.
    table.Cell({}, BpString("Pairwise comparisons ... [%1:*^1:]1 has only one level.", {TextArgument::List(compared)}));
    return;
  }
  const KVLEmmeansBlockRows blocks = AddBlockRows(table, view);
  // With more than one factor in the request, the (I) and (J) titles use the list pattern; with
  // one factor they use the plain name.
  const bool several = view.Spec().fvFactors.size() > 1;
  BpDimension& first = table.Dimension(
      several ? BpString("(I) [%1:*^1:]1", {TextArgument::List(compared)}) : BpString("(I) ^1", {factor}),
      BpPlace::Row);
  BpDimension& second = table.Dimension(
      several ? BpString("(J) [%1:*^1:]1", {TextArgument::List(compared)}) : BpString("(J) ^1", {factor}),
      BpPlace::Row);
  first.ShowLabel();
  second.ShowLabel();
  const int compare = view.CompareColumn();
  std::map<int32_t, const BpCategory*> firstLevels;
  std::map<int32_t, const BpCategory*> secondLevels;
  for (const QVREmmeansBlock& block : view.fResult.fvBlocks) {
    for (const int32_t level : block.fvLevels) {
      // Each level code of any block is recorded once in both maps, and the maps keep the codes
      // sorted. The categories are then created in code order, so (I) and (J) list the same
      // levels.
      firstLevels.emplace(level, nullptr);
      secondLevels.emplace(level, nullptr);
    }
  }
  for (auto& [level, category] : firstLevels) category = &first.Category(view.fContext.fLabels.GetCategoryCell(compare, level));
  for (auto& [level, category] : secondLevels) category = &second.Category(view.fContext.fLabels.GetCategoryCell(compare, level));

  const TestColumns columns = AddTestColumns(table, view, true);
  const double alpha = view.Alpha();
  const BpAnnotation significant("The mean difference is significant at the ^1 level.",
                                 {BpProcedure::SigDigit().Format(alpha)});
  for (size_t b = 0; b < view.fResult.fvBlocks.size(); ++b) {
    const QVREmmeansBlock& block = view.fResult.fvBlocks[b];
    for (size_t r = 0; r < block.fvTests.size(); ++r) {
      const QVRTestStats& t = block.fvTests[r];
      // fvPairs[r] holds the (I, J) level codes compared by test r.
      const auto [i, j] = block.fvPairs[r];
      const Key at = With(blocks.fvCategories[b], {firstLevels[i], secondLevels[j]});
      FillTest(table, columns, at, t);
      // Only a non-missing adjusted significance at or below α footnotes the mean difference. With
      // α = 0.05, a p of 0.05 is marked and a p of 0.051 is not.
      if (!MCMV::IsMissing(t.fAdjustedSig) && t.fAdjustedSig <= alpha) {
        table.CellNote(With(at, {columns.fpEstimate}), significant);
      }
    }
  }
  // After the scale footnote, the overall test follows under the request heading.
  table.Note(ScaleNote(view));
  MakeOverall(view);
}

} // namespace KVLEmmeansTables
