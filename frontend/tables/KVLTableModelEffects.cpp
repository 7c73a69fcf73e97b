#include "frontend/tables/KVLTableModelEffects.h"

#include <string>
#include <vector>

#include "engine/settings/QVRSettings.h"
#include "frontend/tables/KVLTableContext.h"
#include "frontend/tables/KVLTableLabels.h"
#include "host/procedure/output/BpComposite.h"
#include "host/procedure/output/BpError.h"
#include "host/procedure/output/BpPivotTable.h"
#include "host/procedure/output/BpProcedure.h"
#include "inference/QVRModelTestStats.h"

namespace KVLTableModelEffects {
namespace {

// fpStats may be null until Make filters the list; only entries with results reach the table.
struct Analysis {
  const char* fLabel;  // "Type I", "Type III"
  const QVRModelTestStats* fpStats;
};

// The analysis label is translated through procedure.Text before being inserted, and the split
// form of the message is used whenever the procedure has split variables.
void WarnFailed(const BpProcedure& procedure, const char* analysis) {
  const std::string type = procedure.Text(BpString(analysis));
  if (procedure.GetSplit().empty()) {
    BpError(procedure, MessageLevel::Warning).Show(BpComposite("Tests ^1 failed ...").Add(type).Finish());
  } else {
    BpError(procedure, MessageLevel::Warning)
        .Show(BpComposite("Tests ^1 failed for split [%1 = %2:,^1 = ^2:]1 ...")
                  .Add(type)
                  .SplitList(procedure.GetSplit())
                  .Finish());
  }
}

} // namespace

BpPivotTable* Make(BpProcedure& procedure, const KVLTableContext& context, const QVRModelTestStats* typeI,
                   const QVRModelTestStats* typeIII) {
  const QVR::QVRSettings& settings = context.fSettings;
  using A = QVR::AnalysisType;
  const A type = settings.GetAnalysisType();
  // A LikelihoodRatio chi-square type means score tests for a GEE model; for an ordinary model
  // that setting is handled elsewhere, hence the early return below.
  const bool score = settings.GetChiSquareType() == QVR::ChiSquareType::LikelihoodRatio;
  if (!context.Prints(KVLPrintOption::Summary) || type == A::None) return nullptr;
  if (score && !settings.IsGEE()) return nullptr;

  std::vector<Analysis> analyses;
  if (type == A::TypeI || type == A::Both) analyses.push_back({"Type I", typeI});
  if (type == A::TypeIII || type == A::Both) analyses.push_back({"Type III", typeIII});
  std::vector<Analysis> shown;
  for (const Analysis& a : analyses) {
    if (a.fpStats == nullptr) {
      WarnFailed(procedure, a.fLabel);
    } else {
      shown.push_back(a);
    }
  }
  if (shown.empty()) return nullptr;

  // The terms: the effects of the settings, led by the intercept (or the
  // thresholds) when the results test it as well.
  std::vector<std::string> terms = KVLTableLabels::ModelTerms(settings, context.fLabels);
  const int nEffects = settings.GetNModelEffects();
  // More term labels than effects means the first label is the intercept or threshold; for
  // example, 3 effects with 4 labels puts the constant at index 0.
  const bool hasConstant = static_cast<int>(terms.size()) > nEffects;
  // Only the first shown analysis decides whether the constant is tested, and that choice applies
  // to every column group.
  const bool constantTested = hasConstant && shown.front().fpStats->GetConstant() != nullptr;
  // Dropping the untested constant keeps terms aligned with the result list, whose index t must
  // match row t.
  if (hasConstant && !constantTested) terms.erase(terms.begin());

  BpPivotTable& table = procedure.PivotTable("TestsOfModelEffects", "Tests of Model Effects");
  table.Note(context.ModelNote());
  if (score) table.Note("Compared against the null model.");
  BpDimension& rows = table.Dimension("Source", BpPlace::Row);
  BpDimension& cols = table.Dimension("Analysis", BpPlace::Column);
  std::vector<BpCategory*> termRows;
  for (size_t t = 0; t < terms.size(); ++t) {
    const bool constant = constantTested && t == 0;
    // The constant label goes through BpString, so it can be translated, while effect names are
    // shown verbatim.
    termRows.push_back(&rows.Category(constant ? BpString(terms[t]) : BpString::Verbatim(terms[t])));
  }

  const char* statistic = score ? "Generalized Score Chi-Square" : "Wald Chi-Square";
  for (const Analysis& a : shown) {
    BpGroup& group = cols.Group(a.fLabel);
    BpCategory& chi = group.Category(statistic);
    BpCategory& df = group.Category("df");
    BpCategory& sig = group.Category("Sig.");
    const std::vector<const QVREffectTestResult*> results = a.fpStats->GetTerms();
    // The loop stops at the shorter of rows and results, so rows beyond the results stay empty
    // rather than being read out of range.
    for (size_t t = 0; t < termRows.size() && t < results.size(); ++t) {
      const QVRTestStats& test = results[t]->fStats;
      BpCategory& row = *termRows[t];
      row.Cell(chi, BpNumber(test.fWald, BpProcedure::GeneralStat()));
      row.Cell(df, BpNumber(test.fDF, BpProcedure::Count()));
      row.Cell(sig, BpNumber(test.fSig, BpProcedure::Significance()));
      // A zero-df note takes priority; the missing-statistic note is only added when df is
      // nonzero.
      if (test.fDF == 0.0) {
        row.CellNote(chi, "Zero degrees of freedom ...");
      } else if (MCMV::IsMissing(test.fWald)) {
        row.CellNote(chi, "Unable to compute ...");
      }
    }
  }
  return &table;
}

void WarnTestsFailed(const BpProcedure& procedure, const char* analysis) { WarnFailed(procedure, analysis); }

} // namespace KVLTableModelEffects
