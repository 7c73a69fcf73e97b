/*
 * Builds the categorical and continuous variable information tables from the data summary. The
 * categorical table shows N and Percent for the dependent, either as events and non-events within
 * the trials or by category, and for each factor. The continuous table shows N, extremes, mean and
 * standard deviation for a dependent that is neither categorical nor events/trials, then the
 * covariates, offset and scale weight. Both tables gain an "Unweighted N" column only with a
 * frequency weight. Both return null without PRINT DESCRIPTIVES or when there is nothing to show.
 */
#include "frontend/tables/KVLTableVariableInformation.h"

#include <string_view>
#include <utility>
#include <vector>

#include "engine/design/QVRDataStats.h"
#include "engine/design/QVRFactorCounts.h"
#include "engine/settings/QVRSettings.h"
#include "frontend/tables/KVLTableContext.h"
#include "frontend/tables/KVLTableLabels.h"
#include "host/math/MCMV.h"
#include "host/procedure/output/BpPivotTable.h"
#include "host/procedure/output/BpProcedure.h"

namespace KVLTableVariableInformation {
namespace {

bool HasFrequencyWeight(const KVLTableContext& context) { return context.fSettings.GetFreqWeightIndex() >= 0; }

bool IsCategoricalDependent(const QVR::QVRSettings& settings) {
  // Single-variable binomial and ordinal multinomial dependents are counted by category, so they
  // go to the categorical table and are left out of the continuous one.
  return settings.IsBinomialSingle() || settings.GetDistType() == QVR::DistributionType::OrdinalMultinomial;
}

bool IsEventsTrials(const QVR::QVRSettings& settings) {
  return settings.GetDepType() == QVR::DependentType::EventsTrials ||
         settings.GetDepType() == QVR::DependentType::EventsConstTrials;
}

// The columns of the counts table.
struct CountColumns {
  // N and Percent are always set; fpUnweighted stays null without a frequency weight, and its
  // cells are then skipped.
  BpCategory* fpN = nullptr;
  BpCategory* fpPercent = nullptr;
  BpCategory* fpUnweighted = nullptr;
};

// Rows of one variable: one per label with its counts, then "Total".
void CountRows(BpGroup& group, const CountColumns& columns, const std::vector<BpDataValue>& labels,
               const std::vector<double>& weighted, const std::vector<double>& unweighted) {
  // The weighted total adds every weighted count, even counts beyond the labels shown; the
  // unweighted total adds only the entries that exist.
  double total = 0.0;
  double unweightedTotal = 0.0;
  for (size_t i = 0; i < weighted.size(); ++i) {
    total += weighted[i];
    if (i < unweighted.size()) unweightedTotal += unweighted[i];
  }
  auto row = [&](const BpCellText& label, double n, double un) {
    BpCategory& r = group.Category(label);
    r.Cell(*columns.fpN, BpNumber(n, BpProcedure::Count()));
    r.Cell(*columns.fpPercent,
           BpNumber(total > 0.0 ? 100.0 * n / total : MCMV::gMissingValue, BpProcedure::Percent()));
    if (columns.fpUnweighted != nullptr) r.Cell(*columns.fpUnweighted, BpNumber(un, BpProcedure::Count()));
  };
  // Rows are made only for positions that have both a count and a label; a missing unweighted
  // count shows as system-missing.
  for (size_t i = 0; i < weighted.size() && i < labels.size(); ++i) {
    row(labels[i], weighted[i], i < unweighted.size() ? unweighted[i] : MCMV::gMissingValue);
  }
  // The Total row is always added, even with no categories; its percent is 100 whenever the total
  // is positive.
  row(BpString("Total"), total, unweightedTotal);
}

// Codes 0 to n-1 are looked up in order, so the labels line up with the count vectors by position.
std::vector<BpDataValue> CategoryLabels(const KVLTableContext& context, int column, size_t n) {
  std::vector<BpDataValue> labels;
  for (size_t code = 0; code < n; ++code) {
    labels.push_back(context.fLabels.GetCategoryCell(column, static_cast<int>(code)));
  }
  return labels;
}

void EventsRows(BpGroup& dependent, const KVLTableContext& context, const CountColumns& columns,
                const QVREventsCount& events) {
  const QVR::QVRSettings& settings = context.fSettings;
  BpGroup& variable = dependent.Group(context.fLabels.GetVariableText(settings.GetEventsIndex()));
  // An EventsTrials dependent names its trials variable; the fixed-trials form shows the number of
  // trials instead.
  BpGroup& trials =
      settings.GetDepType() == QVR::DependentType::EventsTrials
          ? variable.Group(BpString("Trials variable\\: ^1", {context.fLabels.GetName(settings.GetTrialsIndex())}))
          : variable.Group(
                BpString("Number of trials = ^1", {KVLTableLabels::NumberText(settings.GetConstTrials())}));
  // Non-events are the trials that were not events.
  const std::vector<std::pair<BpString, std::pair<double, double>>> lines = {
      {BpString("Events"), {events.fWeightedEvents, events.fUnweightedEvents}},
      {BpString("Non-Events"),
       {events.fWeightedTrials - events.fWeightedEvents, events.fUnweightedTrials - events.fUnweightedEvents}},
      {BpString("Total"), {events.fWeightedTrials, events.fUnweightedTrials}},
  };
  // Percents are of the weighted trials, so 40 events in 100 trials give 40% events, 60%
  // non-events and 100% total.
  const double total = events.fWeightedTrials;
  for (const auto& [label, n] : lines) {
    BpCategory& r = trials.Category(label);
    r.Cell(*columns.fpN, BpNumber(n.first, BpProcedure::Count()));
    r.Cell(*columns.fpPercent,
           BpNumber(total > 0.0 ? 100.0 * n.first / total : MCMV::gMissingValue, BpProcedure::Percent()));
    if (columns.fpUnweighted != nullptr) r.Cell(*columns.fpUnweighted, BpNumber(n.second, BpProcedure::Count()));
  }
}

} // namespace

BpPivotTable* MakeCategorical(BpProcedure& procedure, const KVLTableContext& context, const QVRDataSummary& data) {
  // Without factor counts no table is made, even for an events/trials dependent.
  if (!context.Prints(KVLPrintOption::Descriptives) || data.fpFactorCounts == nullptr) return nullptr;
  const QVR::QVRSettings& settings = context.fSettings;
  const QVRFactorCounts& counts = *data.fpFactorCounts;
  // The events form needs its counts and the categorical form needs non-empty dependent counts;
  // with neither and no factors there is nothing to show.
  const bool events = IsEventsTrials(settings) && data.fpEventsCount != nullptr;
  const bool dependent = IsCategoricalDependent(settings) && !counts.GetDepWeighted().empty();
  if (!events && !dependent && counts.GetNFactors() == 0) return nullptr;

  BpPivotTable& table = procedure.PivotTable("CategoricalVariableInformation", "Categorical Variable Information");
  table.Note(context.ModelNote());
  BpDimension& rows = table.Dimension(BpString::Verbatim(""), BpPlace::Row);
  BpDimension& cols = table.Dimension("Statistics", BpPlace::Column);
  CountColumns columns;
  columns.fpN = &cols.Category("N");
  columns.fpPercent = &cols.Category("Percent");
  if (HasFrequencyWeight(context)) columns.fpUnweighted = &cols.Category("Unweighted N");

  // The events form takes precedence, so at most one dependent form appears.
  if (events) {
    EventsRows(rows.Group("Dependent Variable"), context, columns, *data.fpEventsCount);
  } else if (dependent) {
    const int column = settings.GetDepIndex();
    BpGroup& variable = rows.Group("Dependent Variable").Group(context.fLabels.GetVariableText(column));
    CountRows(variable, columns, CategoryLabels(context, column, counts.GetDepWeighted().size()),
              counts.GetDepWeighted(), counts.GetDepUnweighted());
  }
  if (counts.GetNFactors() > 0) {
    BpGroup& factors = rows.Group("Factor");
    for (int32_t i = 0; i < counts.GetNFactors(); ++i) {
      const int column = counts.GetFactorIndex(i);
      BpGroup& variable = factors.Group(context.fLabels.GetVariableText(column));
      // Each factor's label list is as long as its weighted counts, so CountRows can show a row
      // for every counted category.
      CountRows(variable, columns, CategoryLabels(context, column, counts.GetWeighted(i).size()),
                counts.GetWeighted(i), counts.GetUnweighted(i));
    }
  }
  return &table;
}

BpPivotTable* MakeContinuous(BpProcedure& procedure, const KVLTableContext& context, const QVRDataSummary& data) {
  if (!context.Prints(KVLPrintOption::Descriptives) || data.fpDataStats == nullptr) return nullptr;
  const QVR::QVRSettings& settings = context.fSettings;
  const QVRDataStats& stats = *data.fpDataStats;

  struct Line {
    const char* fGroup;
    int fColumn;
    const DataStat* fpStat;
  };
  std::vector<Line> lines;
  // Categorical and events/trials dependents are left out here.
  if (!IsCategoricalDependent(settings) && !IsEventsTrials(settings)) {
    lines.push_back({"Dependent Variable", settings.GetDepIndex(), &stats.fDependent});
  }
  for (const DataStat& covariate : stats.fvCovariates) {
    // A covariate with a negative variable index is skipped, and the offset and scale weight are
    // skipped the same way.
    if (covariate.fVarIndex >= 0) lines.push_back({"Covariate", covariate.fVarIndex, &covariate});
  }
  if (stats.fOffset.fVarIndex >= 0) lines.push_back({"Offset", stats.fOffset.fVarIndex, &stats.fOffset});
  if (stats.fOmega.fVarIndex >= 0) lines.push_back({"Scale Weight", stats.fOmega.fVarIndex, &stats.fOmega});
  // For example, a binomial dependent with no covariates, offset or scale weight gives no table.
  if (lines.empty()) return nullptr;

  BpPivotTable& table = procedure.PivotTable("ContinuousVariableInformation", "Continuous Variable Information");
  table.Note(context.ModelNote());
  BpDimension& rows = table.Dimension(BpString::Verbatim(""), BpPlace::Row);
  BpDimension& cols = table.Dimension("Statistics", BpPlace::Column);
  BpCategory& n = cols.Category("N");
  BpCategory& minimum = cols.Category("Minimum");
  BpCategory& maximum = cols.Category("Maximum");
  BpCategory& mean = cols.Category("Mean");
  BpCategory& stdDev = cols.Category("Std. Deviation");
  // Null without a frequency weight; it is tested before each row's cell is set.
  BpCategory* unweighted = HasFrequencyWeight(context) ? &cols.Category("Unweighted N") : nullptr;

  const BpFormatSpec format = BpProcedure::Mean();
  BpGroup* group = nullptr;
  std::string_view groupLabel;
  for (const Line& line : lines) {
    // A group opens only when the group label differs from the previous line's; the lines are
    // pushed in group order, so each label opens once.
    if (group == nullptr || groupLabel != line.fGroup) {
      group = &rows.Group(line.fGroup);
      groupLabel = line.fGroup;
    }
    const DataStat& s = *line.fpStat;
    // A variable without cases has no extremes or moments; one case of unit
    // weight has no standard deviation.
    const bool any = s.fUnweightedN > 0.0;
    const double m = MCMV::gMissingValue;
    BpCategory& row = group->Category(context.fLabels.GetVariableText(line.fColumn));
    row.Cell(n, BpNumber(s.fWeightedN, BpProcedure::Count()));
    row.Cell(minimum, BpNumber(any ? s.fMin : m, format));
    row.Cell(maximum, BpNumber(any ? s.fMax : m, format));
    row.Cell(mean, BpNumber(any ? s.fMean : m, format));
    // The weighted N must exceed 1: one case of weight 1 shows missing, while a single case of
    // weight 3 still shows its value.
    row.Cell(stdDev, BpNumber(s.fWeightedN > 1.0 ? s.fStdDev : m, BpProcedure::StdDev()));
    if (unweighted != nullptr) row.Cell(*unweighted, BpNumber(s.fUnweightedN, BpProcedure::Count()));
  }
  return &table;
}

} // namespace KVLTableVariableInformation
