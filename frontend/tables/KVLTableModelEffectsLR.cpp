/*
 * Builds the likelihood-ratio "Tests of Model Effects" table for non-GEE models whose chi-square
 * type is LikelihoodRatio. For each requested analysis type, Make checks the result object: it
 * must be present, not failed, and report the settings' effect count. A failed check warns through
 * KVLTableModelEffects::WarnTestsFailed and omits that analysis. A passing one has its per-effect
 * test pointers gathered into an Analysis. One row per model effect follows, then a column group
 * per analysis, with an extra F block when the scale comes from the deviance or Pearson
 * chi-square.
 */
#include "frontend/tables/KVLTableModelEffectsLR.h"

#include <string>
#include <vector>

#include "engine/settings/QVRSettings.h"
#include "frontend/tables/KVLTableContext.h"
#include "frontend/tables/KVLTableLabels.h"
#include "frontend/tables/KVLTableModelEffects.h"
#include "host/procedure/output/BpPivotTable.h"
#include "host/procedure/output/BpProcedure.h"
#include "inference/lr/QVRTypeILRStats.h"
#include "inference/lr/QVRTypeIIILRStats.h"

namespace KVLTableModelEffectsLR {
namespace {

// One analysis type's results: the test of effect e.
struct Analysis {
  const char* fLabel;        // "Type I", "Type III"
  const char* fModel;        // "reduced", "constrained"
  const char* fInvalidNote;  // the invalid-cases footnote
  // One entry per effect, in effect order, so fvTests[e] feeds row e.
  std::vector<const QVRLRTestResult*> fvTests;
};

// An analysis counts as failed on the NoValidLRTests code or on any error status.
bool Failed(const QVR::QVRStatus& status) {
  return status.HasCode(QVR::ErrorCode::NoValidLRTests) || status.IsError();
}

} // namespace

BpPivotTable* Make(BpProcedure& procedure, const KVLTableContext& context, const QVRTypeILRStats* typeI,
                   const QVRTypeIIILRStats* typeIII) {
  const QVR::QVRSettings& settings = context.fSettings;
  using A = QVR::AnalysisType;
  const A type = settings.GetAnalysisType();
  if (!context.Prints(KVLPrintOption::Summary) || type == A::None || settings.IsGEE() ||
      settings.GetChiSquareType() != QVR::ChiSquareType::LikelihoodRatio) {
    return nullptr;
  }
  const int nEffects = settings.GetNModelEffects();
  std::vector<Analysis> shown;
  if (type == A::TypeI || type == A::Both) {
    // A mismatched effect count is treated as a failure, so the loop below reads only tests
    // GetTest can supply for e < nEffects.
    if (typeI == nullptr || Failed(typeI->GetStatus()) || typeI->GetNEffects() != nEffects) {
      KVLTableModelEffects::WarnTestsFailed(procedure, "Type I");
    } else {
      Analysis a{"Type I", "reduced", "Invalid cases reduced model ...", {}};
      for (int e = 0; e < nEffects; ++e) a.fvTests.push_back(&typeI->GetTest(e));
      shown.push_back(std::move(a));
    }
  }
  if (type == A::TypeIII || type == A::Both) {
    if (typeIII == nullptr || Failed(typeIII->GetStatus()) || typeIII->GetNEffects() != nEffects) {
      KVLTableModelEffects::WarnTestsFailed(procedure, "Type III");
    } else {
      Analysis a{"Type III", "constrained", "Invalid cases constrained model ...", {}};
      for (int e = 0; e < nEffects; ++e) a.fvTests.push_back(&typeIII->GetTest(e));
      shown.push_back(std::move(a));
    }
  }
  if (shown.empty()) return nullptr;
  // withF is fixed for the whole table, so every group gets the same F columns.
  const bool withF = settings.GetScaleType() == QVR::ScaleType::Deviance ||
                     settings.GetScaleType() == QVR::ScaleType::Pearson;

  BpPivotTable& table = procedure.PivotTable("TestsOfModelEffects", "Tests of Model Effects");
  table.Note(context.ModelNote());
  BpDimension& rows = table.Dimension("Source", BpPlace::Row);
  BpDimension& cols = table.Dimension("Analysis", BpPlace::Column);
  std::vector<BpCategory*> effectRows;
  // Rows are indexed by e below for e < nEffects, so this list must hold at least GetNModelEffects
  // entries.
  for (const QVR::QVRModelEffect& effect : settings.GetModelEffects())
    effectRows.push_back(&rows.Category(BpString::Verbatim(KVLTableLabels::EffectName(effect, context.fLabels))));

  for (const Analysis& a : shown) {
    BpGroup& group = cols.Group(a.fLabel);
    BpCategory& chi = group.Category("Likelihood Ratio Chi-Square");
    BpCategory& df = group.Category("df");
    BpCategory& sig = group.Category("Sig.");
    BpCategory* f = nullptr;
    BpCategory* df1 = nullptr;
    BpCategory* df2 = nullptr;
    BpCategory* sigF = nullptr;
    if (withF) {
      f = &group.Category("F");
      df1 = &group.Category("df1");
      df2 = &group.Category("df2");
      // This second "Sig." in the group is told apart from the chi-square one by its "SigF ..."
      // note.
      sigF = &group.Category("Sig.");
      sigF->Note("SigF ...");
    }
    const BpAnnotation uncertain("Validity of chi-square uncertain for ^1 model ...",
                                 {procedure.Text(BpString(a.fModel))});
    for (int e = 0; e < nEffects; ++e) {
      const QVRLRTestResult& test = *a.fvTests[static_cast<size_t>(e)];
      BpCategory& row = *effectRows[static_cast<size_t>(e)];
      // An effect without degrees of freedom shows its df and the footnote
      // only (its chi-square is 0 by definition and tests nothing).
      const double none = MCMV::gMissingValue;
      // With zero df the chi-square, F and df2 cells get the missing value, while df, df1 and both
      // significances are still written.
      const bool zeroDF = test.fDF == 0.0;
      row.Cell(chi, BpNumber(zeroDF ? none : test.fChiSquare, BpProcedure::GeneralStat()));
      row.Cell(df, BpNumber(test.fDF, BpProcedure::Count()));
      row.Cell(sig, BpNumber(test.fSig, BpProcedure::Significance()));
      if (withF) {
        row.Cell(*f, BpNumber(zeroDF ? none : test.fF, BpProcedure::GeneralStat()));
        row.Cell(*df1, BpNumber(test.fDF, BpProcedure::Count()));
        row.Cell(*df2, BpNumber(zeroDF ? none : test.fDF2, BpProcedure::Count()));
        row.Cell(*sigF, BpNumber(test.fSigF, BpProcedure::Significance()));
      }
      // Only the statistic columns carry cell notes: the chi-square always, and F when shown.
      std::vector<BpCategory*> statistics{&chi};
      if (withF) statistics.push_back(f);
      for (BpCategory* column : statistics) {
        // Notes follow a precedence: zero df first, then a missing chi-square, and only then the
        // invalid-cases and uncertain notes, which can both apply. The F column is also judged by
        // fChiSquare.
        if (zeroDF) {
          row.CellNote(*column, "Zero degrees of freedom ...");
          continue;
        }
        if (MCMV::IsMissing(test.fChiSquare)) {
          row.CellNote(*column, "Unable to compute ...");
          continue;
        }
        if (test.fbInvalidCases) row.CellNote(*column, a.fInvalidNote);
        if (test.fbUncertain) row.CellNote(*column, uncertain);
      }
    }
  }
  return &table;
}

} // namespace KVLTableModelEffectsLR
