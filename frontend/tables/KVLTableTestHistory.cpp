#include "frontend/tables/KVLTableTestHistory.h"

#include <functional>
#include <string>
#include <vector>

#include "engine/settings/QVRSettings.h"
#include "frontend/tables/KVLHistoryColumns.h"
#include "frontend/tables/KVLIterationData.h"
#include "frontend/tables/KVLTableContext.h"
#include "frontend/tables/KVLTableLabels.h"
#include "host/math/MCBitSet.h"
#include "host/procedure/output/BpPivotTable.h"
#include "host/procedure/output/BpProcedure.h"
#include "inference/lr/QVRTypeILRStats.h"
#include "inference/lr/QVRTypeIIILRStats.h"

namespace KVLTableTestHistory {
namespace {

// Either code counts as a zero-scale end; both give the same footnote.
bool ZeroScale(const QVR::QVRStatus& status) {
  return status.HasCode(QVR::ErrorCode::ScaleIsZero) || status.HasCode(QVR::ErrorCode::PerfectFit);
}

// The table of one analysis: `label(index)` names the group of a fit,
// `status(index)` tells how the fit (or its test) ended.
BpPivotTable* Make(BpProcedure& procedure, const KVLTableContext& context, const KVLIterationData& history,
                   const char* id, const char* title, const MCBitSet& nonRedundant,
                   const std::function<BpString(int)>& label, const std::function<QVR::QVRStatus(int)>& status) {
  if (!context.Prints(KVLPrintOption::History) || history.GetNRows() == 0) return nullptr;
  const std::vector<KVLIterationRow>& rows = history.GetRows();
  BpPivotTable& table = procedure.PivotTable(id, title);
  KVLHistoryColumns columns(context, table, rows, nonRedundant);
  // This note follows the main iteration limit, not the profile search limit.
  if (context.fSettings.GetMaxIter() == 0) table.Note("The maximum number of iterations is zero.");
  BpDimension& rowDim = table.Dimension("Effect", BpPlace::Row);
  BpDimension& cols = table.Dimension("Statistics", BpPlace::Column);
  columns.AddColumns(procedure, cols);

  BpGroup* group = nullptr;
  int current = -2;
  for (const KVLIterationRow& it : rows) {
    // Rows must come grouped by index; an index that recurs after a different one would open a
    // second group with the same label.
    if (group == nullptr || it.paramIndex != current) {
      current = it.paramIndex;
      group = &rowDim.Group(label(current));
      const QVR::QVRStatus ended = status(current);
      // The two checks are independent, so one group can carry both footnotes.
      if (ended.IsError()) group->Note("Unable to compute ...");
      if (ZeroScale(ended)) group->Note("Log likelihood for zero scale ...");
    }
    BpCategory& row = group->Category(BpString::Verbatim(std::to_string(it.iterNum)));
    columns.Fill(row, it);
  }
  return &table;
}

BpString EffectLabel(const KVLTableContext& context, int effect) {
  const QVR::QVRSettings& settings = context.fSettings;
  // An index outside the model effects gets an empty verbatim label instead of reading past the
  // effect list.
  if (effect < 0 || effect >= settings.GetNModelEffects()) return BpString::Verbatim("");
  return BpString::Verbatim(
      KVLTableLabels::EffectName(settings.GetModelEffects()[static_cast<size_t>(effect)], context.fLabels));
}

bool Requested(const KVLTableContext& context, bool typeI) {
  using A = QVR::AnalysisType;
  const QVR::QVRSettings& settings = context.fSettings;
  if (settings.GetChiSquareType() != QVR::ChiSquareType::LikelihoodRatio) return false;
  const A type = settings.GetAnalysisType();
  // Both requests either table; for example, a TypeIII analysis with typeI true returns false.
  return type == A::Both || type == (typeI ? A::TypeI : A::TypeIII);
}

} // namespace

BpPivotTable* MakeTypeI(BpProcedure& procedure, const KVLTableContext& context, const KVLIterationData& history,
                        const QVRTypeILRStats* stats, const MCBitSet& nonRedundant) {
  if (stats == nullptr || !Requested(context, true)) return nullptr;
  const QVR::QVRSettings& settings = context.fSettings;
  const int q = settings.GetNModelEffects();
  const auto label = [&](int model) {
    // This check comes first, so the last model shows "(Full Model)" and not its effect's name.
    // With q = 3, model 0 is the null or intercept fit, models 1 and 2 name effects 0 and 1, and
    // model 3 is "(Full Model)". With q = 0, model 0 is "(Full Model)".
    if (model == q) return BpString("(Full Model)");
    if (model > 0) return EffectLabel(context, model - 1);
    if (context.IsMultinomial()) return BpString("(Threshold)");
    return BpString(settings.GetIntercept() ? "(Intercept)" : "(Null Model)");
  };
  const auto status = [stats](int model) {
    // An index outside the stored models gives a default-constructed status.
    return model >= 0 && model < stats->GetNModels() ? stats->GetModel(model).fStatus : QVR::QVRStatus();
  };
  return Make(procedure, context, history, "IterationHistoryTypeI", "Iteration History for Type I ...", nonRedundant,
              label, status);
}

BpPivotTable* MakeTypeIII(BpProcedure& procedure, const KVLTableContext& context, const KVLIterationData& history,
                          const QVRTypeIIILRStats* stats, const MCBitSet& nonRedundant) {
  if (stats == nullptr || !Requested(context, false)) return nullptr;
  const auto label = [&](int effect) { return EffectLabel(context, effect); };
  // As for Type I, an effect index outside the stored tests gives a default-constructed status.
  const auto status = [stats](int effect) {
    return effect >= 0 && effect < stats->GetNEffects() ? stats->GetTest(effect).fStatus : QVR::QVRStatus();
  };
  return Make(procedure, context, history, "IterationHistoryTypeIII", "Iteration History for Type III ...",
              nonRedundant, label, status);
}

} // namespace KVLTableTestHistory
