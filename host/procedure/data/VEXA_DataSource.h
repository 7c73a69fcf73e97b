// The data dictionary of the active data set: its variables in column order,
// found by name without regard to case, and the data set's label. Variables
// are made by the data source, which owns them and keeps their names unique.
// (The cases themselves are read through the input adapter.)
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/procedure/data/VEXA_Variable.h"

class VEXA_DataSource {
 public:
  VEXA_DataSource() = default;
  VEXA_DataSource(const VEXA_DataSource&) = delete;
  VEXA_DataSource& operator=(const VEXA_DataSource&) = delete;

  int ColumnCount() const { return static_cast<int>(fvVariables.size()); }
  // The variable in column `index`, or nullptr out of range.
  VEXA_Variable* GetVariable(int index);
  const VEXA_Variable* GetVariable(int index) const;
  // The column of the variable with this name (case ignored), or -1.
  int FindVarIndex(std::string_view name) const;
  // Appends a variable and returns its column; -1 when the name is not a
  // valid variable name, is taken, or a string width is outside 1..32767.
  int MakeVariable(std::string_view name, VEXA_VarType type, int stringWidth = 0);

  void SetLabel(std::string label) { fLabel = std::move(label); }
  const std::string& GetLabel() const { return fLabel; }

 private:
  friend class VEXA_Variable;
  bool Rename(const VEXA_Variable& variable, const VexaVarName& name);
  long long NextID() { return fNextID++; }

  std::vector<std::unique_ptr<VEXA_Variable>> fvVariables;
  std::unordered_map<std::string, int> fIndex; // upper-case name -> column
  std::string fLabel;
  long long fNextID = 1;
};
