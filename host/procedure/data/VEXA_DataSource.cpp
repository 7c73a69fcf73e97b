/*
 * Keeps the variables in a vector by column, plus a map from upper-cased name to column that
 * MakeVariable and Rename keep in step, so lookups ignore case. Each variable made here gets this
 * source as its owner and the next ID from a counter that starts at 1.
 */
#include "host/procedure/data/VEXA_DataSource.h"

#include "host/procedure/parser/ParserStrings.h"

VEXA_Variable* VEXA_DataSource::GetVariable(int index) {
  if (index < 0 || index >= ColumnCount()) return nullptr;
  return fvVariables[static_cast<std::size_t>(index)].get();
}

const VEXA_Variable* VEXA_DataSource::GetVariable(int index) const {
  if (index < 0 || index >= ColumnCount()) return nullptr;
  return fvVariables[static_cast<std::size_t>(index)].get();
}

int VEXA_DataSource::FindVarIndex(std::string_view name) const {
  const auto it = fIndex.find(VexaVarName(name).GetUpper());
  return it == fIndex.end() ? -1 : it->second;
}

// Every check comes before any change, so a refused name or width leaves the vector and the map
// untouched. For example, "age" after "AGE" returns -1.
int VEXA_DataSource::MakeVariable(std::string_view name, VEXA_VarType type, int stringWidth) {
  if (!VexaVarName::IsValidName(name) || FindVarIndex(name) >= 0) return -1;
  if (type == VEXA_VarType::String && (stringWidth < 1 || stringWidth > 32767)) return -1;
  auto variable = std::make_unique<VEXA_Variable>(VexaVarName(name), type, stringWidth);
  variable->fpOwner = this;
  variable->fID = NextID();
  const int column = ColumnCount();
  fIndex.emplace(variable->GetName().GetUpper(), column);
  fvVariables.push_back(std::move(variable));
  return column;
}

// Moves the map entry to the new upper-cased name. A new name that differs only in case, or that
// is unchanged, is allowed because the column found for it is the variable's own.
bool VEXA_DataSource::Rename(const VEXA_Variable& variable, const VexaVarName& name) {
  const int column = FindVarIndex(variable.GetName().str());
  const int other = FindVarIndex(name.str());
  if (column < 0 || (other >= 0 && other != column)) return false;
  fIndex.erase(variable.GetName().GetUpper());
  fIndex.emplace(name.GetUpper(), column);
  return true;
}
