/*
 * Registers a procedure's record columns: each registration appends to fvVars and fvCatPosition
 * together, so both stay indexed by record index, and categorical columns get consecutive
 * positions.
 */
#include "host/procedure/adapter/UAVarValidSpecs.h"

#include "host/procedure/data/VEXA_DataSource.h"

int UAVarValidSpecs::AddVariable(int vexaIndex, UAVarKind kind, bool userMissingValid) {
  if (vexaIndex < 0 || kind == UAVarKind::FrequencyWeight) return -1;
  const bool categorical = kind == UAVarKind::Categorical;
  fvVars.push_back(UARecordVar{vexaIndex, kind, categorical && userMissingValid});
  // Registering Scale, Categorical, Categorical gives positions -1, 0, 1 and leaves fNCatVars at
  // 2.
  fvCatPosition.push_back(categorical ? fNCatVars++ : -1);
  return GetNRecordVars() - 1;
}

std::vector<int> UAVarValidSpecs::AddVariables(std::span<const int> vexaIndices, UAVarKind kind,
                                               bool userMissingValid) {
  std::vector<int> columns;
  columns.reserve(vexaIndices.size());
  // A refused index leaves -1 in its slot while the other indices are still registered.
  for (const int v : vexaIndices) columns.push_back(AddVariable(v, kind, userMissingValid));
  return columns;
}

int UAVarValidSpecs::SetWeightVar(int vexaIndex) {
  if (vexaIndex < 0 || fWeightRecIndex >= 0) return -1;
  fvVars.push_back(UARecordVar{vexaIndex, UAVarKind::FrequencyWeight, false});
  // The weight gets position -1 so fvCatPosition stays parallel to fvVars.
  fvCatPosition.push_back(-1);
  fWeightRecIndex = GetNRecordVars() - 1;
  return fWeightRecIndex;
}

bool UAVarValidSpecs::SetMultRecode(std::vector<int> keyRecIndices) {
  // Every key is checked before any change, so a refused list keeps the previous keys; an empty
  // list passes and switches recoding off.
  for (const int key : keyRecIndices) {
    if (GetRecordCatVar(key) < 0) return false;
  }
  fvSortKeys = std::move(keyRecIndices);
  return true;
}

int UAVarValidSpecs::GetVEXAVarIndex(int recIndex) const {
  if (recIndex < 0 || recIndex >= GetNRecordVars()) return -1;
  return fvVars[static_cast<std::size_t>(recIndex)].fVEXAIndex;
}

int UAVarValidSpecs::GetRecVarIndex(int vexaIndex) const {
  // A linear scan, so a variable registered twice yields its earliest column.
  for (int r = 0; r < GetNRecordVars(); ++r) {
    if (fvVars[static_cast<std::size_t>(r)].fVEXAIndex == vexaIndex) return r;
  }
  return -1;
}

int UAVarValidSpecs::GetRecordCatVar(int recIndex) const {
  if (recIndex < 0 || recIndex >= GetNRecordVars()) return -1;
  return fvCatPosition[static_cast<std::size_t>(recIndex)];
}

std::string UAVarValidSpecs::ConvertObsToString(const VEXA_DataSource& dictionary, int recIndex,
                                                const OBS& value) const {
  const VEXA_Variable* variable = dictionary.GetVariable(GetVEXAVarIndex(recIndex));
  if (variable == nullptr) return std::string();
  // A value label wins over the value's own text.
  if (const std::string* label = variable->GetValueLabels().GetLabel(value)) return *label;
  return value.ToString();
}
