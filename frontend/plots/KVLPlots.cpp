/*
 * Collects, for each split group, what its figures need and adds each figure to the output
 * document anchored after one of that group's tables. AddGroup fills a Group entry, places the
 * correlation, marginal-means and history figures at once, and then records the document's size in
 * fNItemsSeen, so table searches only see items added after the previous group; a group's tables
 * must therefore already be in the document when AddGroup runs. GetScoreType tells the scoring
 * pass what to compute, AddCase accumulates the scores, DropScores disables a group, and
 * FinishScores adds the casewise figures of every group still enabled.
 */
#include "frontend/plots/KVLPlots.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/IQVRAlgorithm.h"
#include "engine/settings/QVRSettings.h"
#include "frontend/command/KVLValidSpecs.h"
#include "frontend/tables/KVLIterationData.h"
#include "frontend/tables/KVLTableContext.h"
#include "frontend/tables/KVLTableLabels.h"
#include "component/GEEResults.h"
#include "host/math/MCMV.h"
#include "host/procedure/data/VEXA_Variable.h"
#include "host/procedure/output/BpPivotTable.h"
#include "inference/emmeans/QVREmmeansResult.h"
#include "inference/scores/QVRScoreOutput.h"
#include "inference/scores/QVRScoreType.h"

namespace {

using KVLPlotStats::Point;

// "Dependent variable: y (Claims per policy); region = North".
std::string Subtitle(const KVLTableContext& context, const std::vector<BpSplitValue>& split) {
  const int dependent = context.fSettings.GetDepIndex();
  std::string text = "Dependent variable: " + context.fLabels.GetName(dependent);
  const VEXA_Variable* variable = context.fLabels.GetVariable(dependent);
  // The variable's label is appended in parentheses only when it is non-empty.
  if (variable != nullptr && !variable->GetLabel().empty()) text += " (" + variable->GetLabel() + ")";
  for (const BpSplitValue& s : split) text += "; " + s.fVariable + " = " + s.fValue;
  return text;
}

// The main fit's criterion by iteration: the log likelihood, or for a
// repeated-measures model (which has none) the largest absolute change in
// the estimates since the reported iteration before.
std::vector<Point> HistoryPoints(const KVLIterationData& history, bool change) {
  std::vector<Point> points;
  const KVLIterationRow* previous = nullptr;
  for (const KVLIterationRow& row : history.GetRows()) {
    // Only rows whose paramIndex is −1 enter either criterion.
    if (row.paramIndex != -1) continue;
    if (!change) {
      if (!MCMV::IsMissing(row.loglike) && std::isfinite(row.loglike)) points.push_back({double(row.iterNum), row.loglike});
      continue;
    }
    // A change needs a previous kept row with the same number of estimates, so the first row gives
    // no point. For example, estimates (1.0, 2.0) followed by (1.5, 1.9) give a change of 0.5.
    // Estimates missing in either row are skipped. A non-finite difference drops the whole point.
    if (previous != nullptr && previous->paramEstim.size() == row.paramEstim.size() && !row.paramEstim.empty()) {
      double largest = 0.0;
      bool usable = true;
      for (std::size_t j = 0; j < row.paramEstim.size(); ++j) {
        const double a = row.paramEstim[j];
        const double b = previous->paramEstim[j];
        if (MCMV::IsMissing(a) || MCMV::IsMissing(b)) continue;
        const double d = std::fabs(a - b);
        if (!std::isfinite(d)) usable = false;
        largest = std::max(largest, d);
      }
      if (usable) points.push_back({double(row.iterNum), largest});
    }
    // previous advances even when this row yielded no point, so the next change is measured from
    // this row.
    previous = &row;
  }
  return points;
}

// The measurement of position k: its within-subject values, or its number.
std::string MeasurementLabel(const KVLTableContext& context, const GEEResults& results, int32_t k) {
  const std::vector<int32_t>& columns = context.fSettings.GetWithinSubjects();
  // Without within-subject columns, or past the known combinations, the label is the 1-based
  // position, e.g. k = 0 gives "1".
  if (columns.empty() || k >= static_cast<int32_t>(results.fvCombinations.size())) return std::to_string(k + 1);
  const std::vector<int32_t>& codes = results.fvCombinations[static_cast<std::size_t>(k)];
  std::string label;
  // Pairs stop at the shorter of the column list and the code list.
  for (std::size_t i = 0; i < columns.size() && i < codes.size(); ++i) {
    if (i > 0) label += ", ";
    label += context.fLabels.GetName(columns[i]) + " = " + context.fLabels.GetCategoryText(columns[i], codes[i]);
  }
  return label;
}

} // namespace

void KVLPlots::AddMeans(const KVLTableContext& context, const IQVRAlgorithm& component, const KVLPlotSpecs::Subject& subject) {
  // The requests' "Estimates" tables in order: one per request with cells.
  std::vector<const BpPivotTable*> tables;
  const std::vector<OutputItem>& items = fDocument.GetItems();
  // Only items added since the previous group are searched, so another group's "Estimates" tables
  // are never picked up.
  for (std::size_t i = fNItemsSeen; i < items.size(); ++i) {
    if (items[i].fKind == OutputItemKind::Table && !items[i].fpTable->IsDestroyed() &&
        items[i].fpTable->GetId() == "Estimates")
      tables.push_back(items[i].fpTable.get());
  }
  std::size_t next = 0;
  const int n = static_cast<int>(context.fSpecs.GetEmmeans().size());
  const std::string dependent = context.fLabels.GetName(context.fSettings.GetDepIndex());
  for (int i = 0; i < n && i < context.fSettings.GetNEmmeans(); ++i) {
    const QVREmmeansResult* result = component.GetEmmeans(i);
    if (result == nullptr || result->fvCells.empty()) continue;
    // Each request with cells consumes the next table in order, even if all its cells turn out
    // missing below. When the tables run out, the remaining requests get no figure.
    const BpPivotTable* table = next < tables.size() ? tables[next++] : nullptr;
    if (table == nullptr) break;
    const std::vector<int32_t>& factors = result->fSpec.fvFactors;
    std::vector<std::string> names;
    for (const int32_t f : factors) names.push_back(context.fLabels.GetName(f));
    // The first factor's levels in category order.
    std::vector<int32_t> codes;
    for (const QVREmmeansStats& cell : result->fvCells) {
      if (!factors.empty()) codes.push_back(cell.fvCategories[0]);
    }
    // Sorting the codes and removing duplicates gives each level of the first factor once, in code
    // order. Levels whose cells are all missing are still listed.
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    std::vector<std::string> levels;
    for (const int32_t code : codes) levels.push_back(context.fLabels.GetCategoryText(factors[0], code));
    if (factors.empty()) levels.push_back("Grand mean");
    std::vector<KVLPlotSpecs::MeanCell> cells;
    for (const QVREmmeansStats& cell : result->fvCells) {
      if (MCMV::IsMissing(cell.fMean) || MCMV::IsMissing(cell.fLower) || MCMV::IsMissing(cell.fUpper)) continue;
      KVLPlotSpecs::MeanCell c;
      c.fLevel = factors.empty() ? "Grand mean" : context.fLabels.GetCategoryText(factors[0], cell.fvCategories[0]);
      // The series label joins the categories of the second and later factors with ", ". With one
      // factor the series stays empty.
      for (std::size_t f = 1; f < factors.size(); ++f) {
        if (f > 1) c.fSeries += ", ";
        c.fSeries += context.fLabels.GetCategoryText(factors[f], cell.fvCategories[f]);
      }
      c.fMean = cell.fMean;
      c.fLower = cell.fLower;
      c.fUpper = cell.fUpper;
      cells.push_back(std::move(c));
    }
    if (cells.empty()) continue;
    // The axis title follows the request's scale: the dependent's name on the original scale,
    // otherwise the linear predictor.
    const std::string meanTitle = result->fSpec.fScale == QVR::EmmeansScale::Original
                                      ? "Estimated marginal mean of " + dependent
                                      : "Estimated marginal mean (linear predictor)";
    const std::string level = KVLTableLabels::PercentText(context.fSpecs.GetCILevel());
    fDocument.AddFigure(KVLPlotSpecs::Means(cells, levels, names, meanTitle, level, subject), table);
  }
}

const BpPivotTable* KVLPlots::FindTable(std::string_view id) const {
  const std::vector<OutputItem>& items = fDocument.GetItems();
  // The search walks backward from the end down to fNItemsSeen, so the last matching table wins.
  // Destroyed tables are skipped.
  for (std::size_t i = items.size(); i > fNItemsSeen; --i) {
    const OutputItem& item = items[i - 1];
    if (item.fKind == OutputItemKind::Table && !item.fpTable->IsDestroyed() && item.fpTable->GetId() == id)
      return item.fpTable.get();
  }
  return nullptr;
}

const BpPivotTable* KVLPlots::FindAnchor(std::initializer_list<std::string_view> ids) const {
  // The ids are tried in the order given, so the first id that finds a table decides the anchor.
  for (const std::string_view id : ids) {
    if (const BpPivotTable* t = FindTable(id)) return t;
  }
  return nullptr;
}

void KVLPlots::AddGroup(int group, const std::vector<BpSplitValue>& split, const KVLTableContext& context,
                        const IQVRAlgorithm& component, const KVLIterationData* history) {
  const bool gee = context.fSettings.IsGEE();
  // operator[] creates the group's entry on first use, or reuses an existing one.
  Group& g = fGroups[group];
  g.fSubject.fSubtitle = Subtitle(context, split);
  g.fSubject.fbPearson = gee;
  // The anchor is looked up now, because fNItemsSeen advances at the end of this call and the
  // group's tables would no longer be searchable.
  g.fpAnchor = FindAnchor({"GoodnessOfFit", "ParameterEstimates"});
  if (context.IsMultinomial()) {
    g.fbOrdinal = true;
    g.fScoreType = QVRScoreType::kMeanPred | QVRScoreType::kPredCategory;
    const int dependent = context.fSettings.GetDepIndex();
    g.fDependent = context.fLabels.GetName(dependent);
    int32_t last = -1;
    for (const QVRRegrParameter& p : context.fvParameters) {
      if (!p.IsThreshold()) continue;
      g.fvThresholds.push_back(context.fLabels.GetCategoryText(dependent, p.fTargetCategory));
      // last ends as the highest target category among the thresholds. For example, thresholds at
      // 0, 1 and 2 give last = 2, so codes 0–3 yield four category labels. With no thresholds,
      // only code 0 is added.
      last = std::max(last, p.fTargetCategory);
    }
    // The category after the last threshold's is the highest.
    for (int32_t code = 0; code <= last + 1; ++code) g.fvCategories.push_back(context.fLabels.GetCategoryText(dependent, code));
  } else {
    // Repeated-measures groups request only the linear predictor and Pearson residuals. Other
    // groups also request the standardized residuals, leverage and Cook's distance that the
    // influence plot uses.
    g.fScoreType = gee ? (QVRScoreType::kXBPred | QVRScoreType::kPearson)
                       : (QVRScoreType::kXBPred | QVRScoreType::kStdDeviance | QVRScoreType::kLeverage |
                          QVRScoreType::kStdPearson | QVRScoreType::kCook);
  }

  const GEEResults* results = component.GetGEEResults();
  // The figure is drawn only when the stored matrix's row count matches the correlation dimension.
  if (gee && results != nullptr && results->fCorrelationDimension > 0 &&
      results->fWorkingCorrelation.GetNRows() == results->fCorrelationDimension) {
    const int m = results->fCorrelationDimension;
    const int jp = std::max(1, results->fNCategoriesPerPosition);
    std::vector<std::string> labels;
    for (int i = 0; i < m; ++i) {
      // Row i belongs to position i / jp. When jp > 1 it gets a suffix i % jp + 1; for example, jp
      // = 2 and i = 3 give position 1 with " [2]".
      std::string label = MeasurementLabel(context, *results, i / jp);
      if (jp > 1) label += " [" + std::to_string(i % jp + 1) + "]";
      labels.push_back(std::move(label));
    }
    // The matrix of unestimated flags is consulted only when its size matches m.
    const bool someUnestimated = results->fUnestimated.GetNRows() == m;
    std::vector<std::vector<double>> r(static_cast<std::size_t>(m), std::vector<double>(static_cast<std::size_t>(m)));
    for (int i = 0; i < m; ++i) {
      for (int j = 0; j < m; ++j) {
        const bool unestimated = results->fbNoneEstimated || (someUnestimated && i != j && results->fUnestimated.GetElem(i, j) != 0.0);
        r[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
            unestimated && i != j ? std::numeric_limits<double>::quiet_NaN() : results->fWorkingCorrelation.GetElem(i, j);
      }
    }
    fDocument.AddFigure(KVLPlotSpecs::Correlation(r, labels, g.fSubject),
                        FindAnchor({"WorkingCorrelationMatrix", "GoodnessOfFit", "ParameterEstimates"}));
  }
  // The marginal means are added before fNItemsSeen moves, while this group's "Estimates" tables
  // are still in the searched range.
  AddMeans(context, component, g.fSubject);
  if (history != nullptr) {
    const std::vector<Point> points = HistoryPoints(*history, gee);
    // A history of one reported iteration says nothing.
    if (points.size() >= 2) {
      fDocument.AddFigure(KVLPlotSpecs::History(points, gee, g.fSubject),
                          FindAnchor({"IterationHistory", "ParameterEstimates"}));
    }
  }
  // Moving fNItemsSeen to the document's current size makes the next group's searches start after
  // everything now in the document.
  fNItemsSeen = fDocument.GetItems().size();
}

int32_t KVLPlots::GetScoreType(int group) const {
  const auto g = fGroups.find(group);
  // An unknown group asks for no scores.
  return g == fGroups.end() ? 0 : g->second.fScoreType;
}

void KVLPlots::AddCase(int group, long long caseNumber, const QVRScoreOutput& scores) {
  const auto g = fGroups.find(group);
  // Unknown and dropped groups ignore their cases.
  if (g == fGroups.end() || g->second.fScoreType == 0) return;
  if (g->second.fbOrdinal) {
    const double predicted = scores.fPredictedCategory;
    // An ordinal case is discarded when its predicted category is missing or outside 0 to
    // categories − 1, or when it has no probabilities.
    if (MCMV::IsMissing(predicted) || predicted < 0 ||
        predicted >= static_cast<double>(g->second.fvCategories.size()) || scores.fvMeanPred.empty())
      return;
    // A single missing or non-finite probability discards the whole case.
    for (const double p : scores.fvMeanPred) {
      if (MCMV::IsMissing(p) || !std::isfinite(p)) return;
    }
    g->second.fvOrdinal.push_back({static_cast<int>(predicted), scores.fvMeanPred});
    return;
  }
  if (g->second.fSubject.fbPearson) {
    // Pearson groups pass missing values for leverage, standardized Pearson residual and Cook's
    // distance, because their scores have no hat matrix.
    g->second.fCases.Add(caseNumber, scores.fXBPred, scores.fPearsonResidual, MCMV::gMissingValue,
                         MCMV::gMissingValue, MCMV::gMissingValue);
  } else {
    g->second.fCases.Add(caseNumber, scores.fXBPred, scores.fStdDevianceResidual, scores.fLeverage,
                         scores.fStdPearsonResidual, scores.fCookDistance);
  }
}

void KVLPlots::DropScores(int group) {
  const auto g = fGroups.find(group);
  // A score type of 0 makes GetScoreType, AddCase and FinishScores all skip the group.
  if (g != fGroups.end()) g->second.fScoreType = 0;
}

void KVLPlots::FinishScores() {
  // std::map iterates groups in ascending group number.
  for (auto& [group, g] : fGroups) {
    if (g.fScoreType == 0) continue;
    if (g.fbOrdinal) {
      if (!g.fvOrdinal.empty()) {
        fDocument.AddFigure(
            KVLPlotSpecs::Cumulative(g.fvOrdinal, g.fvCategories, g.fvThresholds, g.fDependent, g.fSubject),
            g.fpAnchor);
      }
      continue;
    }
    if (g.fCases.GetResiduals().empty()) continue;
    // Each is placed after the ones before it.
    fDocument.AddFigure(KVLPlotSpecs::Residuals(g.fCases.GetResiduals(), g.fSubject), g.fpAnchor);
    fDocument.AddFigure(KVLPlotSpecs::NormalQuantiles(g.fCases.GetResiduals(), g.fSubject), g.fpAnchor);
    // The influence plot is added only when some case carried influence statistics.
    if (g.fCases.GetNInfluence() > 0) fDocument.AddFigure(KVLPlotSpecs::Influence(g.fCases, g.fSubject), g.fpAnchor);
  }
}
