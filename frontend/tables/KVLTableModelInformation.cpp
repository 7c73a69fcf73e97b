/*
 * Builds the "Model Information" table in stages. Make creates the table from the command specs
 * before the data pass. It keeps pointers to the dependent, distribution and link rows, plus the
 * link type and parameter, in the returned object. AddSplitRows then annotates those rows per
 * split, and AddLinkInformation adds a link-equivalence note at most once. Both later methods
 * dereference the row pointers, so they must only be called on an object returned by Make.
 */
#include "frontend/tables/KVLTableModelInformation.h"

#include <string>
#include <vector>

#include "engine/settings/QVRSettings.h"
#include "frontend/tables/KVLTableLabels.h"
#include "frontend/command/KVLValidSpecs.h"
#include "host/procedure/output/BpPivotTable.h"
#include "host/procedure/output/BpProcedure.h"
#include "host/procedure/data/VEXA_DataSource.h"
#include "host/procedure/data/VEXA_Variable.h"

namespace {

// An unknown index yields an empty-named variable instead of failing, so the row is still
// produced.
BpVariable VariableName(const VEXA_DataSource& dictionary, int index) {
  const VEXA_Variable* variable = dictionary.GetVariable(index);
  if (variable == nullptr) return BpVariable("", "", BpShow::Name);
  return BpVariable(*variable, BpShow::Name);
}

// An order outside the listed cases falls through to an empty string.
BpString CategoryOrder(KVLCategoryOrder order) {
  switch (order) {
    case KVLCategoryOrder::Ascending: return "ascending order";
    case KVLCategoryOrder::Descending: return "descending order";
    case KVLCategoryOrder::Data: return "data order ...";
  }
  return BpString();
}

BpString WorkingCorrelation(const KVLValidSpecs& specs) {
  using W = QVR::WorkCorrType;
  switch (specs.GetWorkCorrType()) {
    case W::Independent: return "Independent";
    // The AR structure always shows order 1.
    case W::AR1: return BpString("AR(^1)", {"1"});
    case W::Exchangeable: return "Exchangeable";
    case W::Fixed: {
      std::vector<std::vector<std::string>> values;
      for (const double v : specs.GetFixedCorr()) values.push_back({KVLTableLabels::NumberText(v)});
      // Each fixed correlation becomes one list element, formatted by NumberText.
      return BpString("Fixed ([%1:, ^1:]1)", {TextArgument::List(std::move(values))});
    }
    // For example, GetMDependent() of 2 gives "2-dependent".
    case W::MDependent: return BpString("^1-dependent", {std::to_string(specs.GetMDependent())});
    case W::Unstructured: return "Unstructured";
  }
  return BpString();
}

// One row per variable under a group: the position as label, the name as value.
void VariableRows(BpDimension& rows, const char* group, const std::vector<int>& variables,
                  const VEXA_DataSource& dictionary) {
  // Labels are 1-based positions; variables {7, 3} give rows "1" and "2" naming variables 7 and 3.
  BpGroup& g = rows.Group(group);
  for (size_t i = 0; i < variables.size(); ++i) {
    g.Category(BpString::Verbatim(std::to_string(i + 1))).Cell(VariableName(dictionary, variables[i]));
  }
}

} // namespace

std::unique_ptr<KVLTableModelInformation> KVLTableModelInformation::Make(BpProcedure& procedure,
                                                                         const KVLValidSpecs& specs,
                                                                         const QVR::QVRSettings& settings,
                                                                         const VEXA_DataSource& dictionary) {
  if (!specs.IsPrint(KVLPrintOption::ModelInfo)) return nullptr;
  // The constructor is private, so std::make_unique could not call it; new is used inside this
  // member function instead.
  std::unique_ptr<KVLTableModelInformation> info(new KVLTableModelInformation());
  BpPivotTable& table = procedure.PivotTable("ModelInformation", "Model Information");
  info->fpTable = &table;
  BpDimension& rows = table.Dimension("Content", BpPlace::Row);

  // Every branch sets fpDependentRow, which the ordinal note below and AddSplitRows dereference.
  switch (specs.GetDepForm()) {
    case QVR::DependentType::EventsTrials:
      info->fpDependentRow = &rows.Category("Events Variable");
      info->fpDependentRow->Cell(VariableName(dictionary, specs.GetEventsIndex()));
      rows.Category("Trials Variable").Cell(VariableName(dictionary, specs.GetTrialsIndex()));
      break;
    case QVR::DependentType::EventsConstTrials:
      info->fpDependentRow = &rows.Category("Events Variable");
      info->fpDependentRow->Cell(VariableName(dictionary, specs.GetEventsIndex()));
      rows.Category("Number of Trials").Cell(BpNumber(specs.GetFixedTrials(), BpProcedure::Count()));
      break;
    default:
      info->fpDependentRow = &rows.Category("Dependent Variable");
      info->fpDependentRow->Cell(VariableName(dictionary, specs.GetDepIndex()));
      break;
  }
  if (settings.GetDistType() == QVR::DistributionType::OrdinalMultinomial) {
    info->fpDependentRow->Note(BpAnnotation(
        "Cumulative link function in order ^1 ...", {procedure.Text(CategoryOrder(specs.GetDepCatOrder()))}));
  }

  info->fpDistributionRow = &rows.Category("Probability Distribution");
  info->fpDistributionRow->Cell(KVLTableLabels::DistributionName(settings));
  info->fpLinkRow = &rows.Category("Link Function");
  info->fpLinkRow->Cell(KVLTableLabels::LinkName(settings.GetLinkType(), settings.GetLinkParam()));
  // The link type and parameter are kept so AddLinkInformation can decide later without the
  // settings.
  info->fLink = settings.GetLinkType();
  info->fLinkParam = settings.GetLinkParam();

  if (specs.GetOffsetType() == QVR::OffsetType::Variable) {
    rows.Category("Offset Variable").Cell(VariableName(dictionary, specs.GetOffsetIndex()));
  } else if (specs.GetOffsetType() == QVR::OffsetType::Value) {
    rows.Category("Offset").Cell(BpNumber(specs.GetOffsetValue(), BpProcedure::GeneralStat()));
  }
  // A negative index means no scale weight variable, so the row is omitted.
  if (specs.GetScaleWeightIndex() >= 0) {
    rows.Category("Scale Weight Variable").Cell(VariableName(dictionary, specs.GetScaleWeightIndex()));
  }
  if (specs.IsRepeated()) {
    VariableRows(rows, "Subject Effect", specs.GetSubjects(), dictionary);
    // The within-subject group is optional, but subjects and the working correlation row always
    // appear under REPEATED.
    if (!specs.GetWithinSubjects().empty()) {
      VariableRows(rows, "Within-Subject Effect", specs.GetWithinSubjects(), dictionary);
    }
    rows.Category("Working Correlation Matrix Structure").Cell(WorkingCorrelation(specs));
  }
  return info;
}

void KVLTableModelInformation::AddSplitRows(const BpProcedure& procedure, const QVR::QVRSettings& settings,
                                            const KVLColumnLabels& labels, double estimatedK) {
  // GetDepRefCat() of 0 makes category 0 the reference and 1 the response; any other value gives
  // reference 1 and response 0.
  if (settings.IsBinomialSingle()) {
    const int32_t dependent = settings.GetDepIndex();
    const int32_t reference = settings.GetDepRefCat() == 0 ? 0 : 1;
    const std::string response = labels.GetCategoryText(dependent, 1 - reference);
    const std::string referenceText = labels.GetCategoryText(dependent, reference);
    if (procedure.GetSplit().empty()) {
      fpDependentRow->Note(BpAnnotation("Response category ^1, reference category ^2", {response, referenceText}));
    } else {
      fpDependentRow->Note(BpAnnotation("Response category ^1, reference category ^2, split [%1 = %2:,^1 = ^2:]3",
                                        {response, referenceText, SplitListArgument(procedure.GetSplit())}));
    }
  }
  // The fitted k replaces the distribution cell only without split files, because one cell cannot
  // hold a k for each split.
  if (settings.GetDistType() == QVR::DistributionType::NegativeBinomial &&
      settings.GetDistParamType() == QVR::DistParamType::MLE && !MCMV::IsMissing(estimatedK) &&
      procedure.GetSplit().empty()) {
    fpDistributionRow->Cell(BpString("Negative binomial (^1)", {BpProcedure::Coefficient().Format(estimatedK)}));
  }
}

void KVLTableModelInformation::AddLinkInformation(const BpProcedure& procedure) {
  // The note is added once, and only for a link parameter of exactly 0; a missing parameter also
  // returns here.
  if (fbLinkEquivalenceShown || fLinkParam != 0.0) return;
  // The odds power link (μ/(1−μ))^α − 1)/α tends to log(μ/(1−μ)) as α → 0,
  // and the power link μ^α to log μ.
  const char* equivalent = nullptr;
  // Any link other than odds power or power leaves equivalent null, and no note is added.
  if (fLink == QVR::LinkType::OddsPower) equivalent = "Logit";
  if (fLink == QVR::LinkType::Power) equivalent = "Log";
  if (equivalent == nullptr) return;
  fpLinkRow->Note(BpAnnotation("Equivalent to the ^1 link function", {procedure.Text(BpString(equivalent))}));
  fbLinkEquivalenceShown = true;
}
