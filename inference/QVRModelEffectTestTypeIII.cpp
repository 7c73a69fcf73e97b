#include "inference/QVRModelEffectTestTypeIII.h"

#include <algorithm>

#include "inference/QVREffectContainment.h"

namespace {
// Entries below this are noise of the elimination.
constexpr double kCleanTol = 1e-8;
} // namespace

bool QVRModelEffectTestTypeIII::BuildEffectL(int32_t effect, std::vector<int32_t>& rowIndices) {
  if (effect < 0 || effect >= GetNEffects()) return false;
  const QVR::QVRModelEffect& target = GetEffect(effect);
  std::vector<int32_t> containing;
  std::vector<int32_t> others;
  for (int32_t f = 0; f < GetNEffects(); ++f) {
    if (f == effect) continue;
    (EffectContains(GetEffect(f), target) ? containing : others).push_back(f);
  }
  return BuildTermL(GetEffectFirst(effect), GetEffectCount(effect), false, containing, others, rowIndices);
}

bool QVRModelEffectTestTypeIII::BuildConstantL(std::vector<int32_t>& rowIndices) {
  const int32_t intercept = GetInterceptColumn();
  if (intercept < 0) return false;
  // Every effect contains the constant.
  std::vector<int32_t> containing(static_cast<size_t>(GetNEffects()));
  for (int32_t f = 0; f < GetNEffects(); ++f) containing[static_cast<size_t>(f)] = f;
  return BuildTermL(intercept, 1, true, containing, {}, rowIndices);
}

bool QVRModelEffectTestTypeIII::BuildTermL(int32_t first, int32_t count, bool constant,
                                           const std::vector<int32_t>& containing,
                                           const std::vector<int32_t>& others, std::vector<int32_t>& rowIndices) {
  MCSymMatrix w(fData.fSSCP);
  MCBitSet swept(GetNColumns());
  const int32_t intercept = GetInterceptColumn();
  if (!constant && intercept >= 0) SweepColumns(w, swept, intercept, 1);
  for (const int32_t f : others) SweepColumns(w, swept, GetEffectFirst(f), GetEffectCount(f));
  const int32_t df = SweepColumns(w, swept, first, count);
  if (df == 0) return true;
  for (const int32_t f : containing) SweepColumns(w, swept, GetEffectFirst(f), GetEffectCount(f));

  MCRectMatrix candidates;
  std::vector<int32_t> columns;
  if (ExtractRows(w, swept, first, count, candidates, columns) != df) return false;

  MCRectMatrix basis(0, GetNColumns());
  for (const int32_t f : containing) {
    MCRectMatrix rows;
    std::vector<int32_t> unused;
    if (ExtractRows(w, swept, GetEffectFirst(f), GetEffectCount(f), rows, unused) == 0) continue;
    for (int32_t r = 0; r < rows.GetNRows(); ++r) basis.AddRow(rows.GetRow(r));
  }
  // An effect the fit found wholly aliased (no degrees of freedom) is not
  // in the fitted model: its coordinates take no part in the projection,
  // so that the hypothesis is the one of the model without it.
  const MCBitSet& fitted = fData.fNonRedundant;
  for (int32_t f = 0; f < GetNEffects() && fitted.Size() > 0; ++f) {
    const int32_t from = GetEffectFirst(f);
    if (fitted.InRange(from, GetEffectCount(f)) > 0) continue;
    for (int32_t j = from; j < from + GetEffectCount(f); ++j) {
      for (int32_t r = 0; r < candidates.GetNRows(); ++r) candidates.SetElem(r, j, 0.0);
      for (int32_t r = 0; r < basis.GetNRows(); ++r) basis.SetElem(r, j, 0.0);
    }
  }
  std::vector<int> kept;
  if (basis.GetNRows() > 0 && candidates.ResidOfOrthProjection(basis, GetSingularTol(), kept) < 0) return false;
  if (basis.GetNRows() == 0) {
    kept.resize(static_cast<size_t>(candidates.GetNRows()));
    for (size_t i = 0; i < kept.size(); ++i) kept[i] = static_cast<int>(i);
  }
  std::vector<int32_t> keptColumns;
  for (const int k : kept) keptColumns.push_back(columns[static_cast<size_t>(k)]);

  // Eliminate the parameters of the intercept (unless it is the term tested)
  // and of every effect that does not contain the term. A parameter the fit
  // found redundant is 0 and carries no variance, so its coefficient does
  // not change the hypothesis; it is not eliminated (that would spend one of
  // the term's degrees of freedom on a parameter the model does not have).
  std::vector<int32_t> eliminate;
  if (!constant && intercept >= 0) eliminate.push_back(intercept);
  for (const int32_t f : others) {
    for (int32_t j = GetEffectFirst(f); j < GetEffectFirst(f) + GetEffectCount(f); ++j) {
      if (fitted.Size() == 0 || fitted.IsIn(j)) eliminate.push_back(j);
    }
  }
  for (const int32_t j : eliminate) {
    if (candidates.GetNRows() == 0) break;
    int pivot = -1;
    candidates.ZeroOutPivotRow(j, kCleanTol, pivot);
    if (pivot >= 0) keptColumns.erase(keptColumns.begin() + pivot);
  }
  candidates.ColClean(kCleanTol);
  AppendToL(candidates, keptColumns, rowIndices);
  return true;
}
