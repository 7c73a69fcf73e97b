/*
 * Holds one case as a vector of OBS whose kind, number or string, is set per column by InitCase
 * from the dictionary. Every setter and getter checks the column against that kind, so a slot's
 * type cannot change until InitCase runs again.
 */
#include "host/procedure/data/VEXA_Case.h"

#include "host/math/MCMV.h"

void VEXA_Case::InitCase(const VEXA_DataSource& dictionary) {
  fvValues.clear();
  fvValues.reserve(static_cast<std::size_t>(dictionary.ColumnCount()));
  for (int c = 0; c < dictionary.ColumnCount(); ++c) {
    fvValues.push_back(dictionary.GetVariable(c)->IsNumeric() ? OBS() : OBS::String(""));
  }
}

// A string column refuses a number and keeps its value, so each slot keeps the kind that InitCase
// gave it.
bool VEXA_Case::SetColumnValue(int column, double value) {
  if (!InRange(column) || fvValues[Index(column)].IsString()) return false;
  fvValues[Index(column)] = OBS::Numeric(value);
  return true;
}

bool VEXA_Case::SetColumnValue(int column, std::string_view value) {
  if (!InRange(column) || !fvValues[Index(column)].IsString()) return false;
  fvValues[Index(column)] = OBS::String(value);
  return true;
}

double VEXA_Case::GetNumericValue(int column) const {
  if (!InRange(column) || fvValues[Index(column)].IsString()) return MCMV::gMissingValue;
  return fvValues[Index(column)].GetNumber();
}

std::string_view VEXA_Case::GetStringValue(int column) const {
  if (!InRange(column) || !fvValues[Index(column)].IsString()) return {};
  return fvValues[Index(column)].GetString();
}
