// One case of a data set, built value by value before it is added to an
// IndependentDataStore (a matrix data set, a data set made by a procedure).
// InitCase sizes it for a dictionary: every numeric value system-missing and
// every string empty; SetColumnValue then fills it.
#pragma once

#include <string_view>
#include <vector>

#include "host/procedure/data/OBS.h"
#include "host/procedure/data/VEXA_DataSource.h"

class VEXA_Case {
 public:
  void InitCase(const VEXA_DataSource& dictionary);

  int Size() const { return static_cast<int>(fvValues.size()); }
  bool IsString(int column) const { return InRange(column) && fvValues[Index(column)].IsString(); }

  // Sets one value; false (nothing changed) for a column out of range or of
  // the other type.
  bool SetColumnValue(int column, double value);
  bool SetColumnValue(int column, std::string_view value);

  // System-missing (or empty) for a column out of range or of the other type.
  double GetNumericValue(int column) const;
  std::string_view GetStringValue(int column) const;

 private:
  bool InRange(int column) const { return column >= 0 && column < Size(); }
  static std::size_t Index(int column) { return static_cast<std::size_t>(column); }

  std::vector<OBS> fvValues;
};
