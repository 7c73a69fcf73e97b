/*
 * Keeps each variable's values in a Column parallel to the dictionary's variables, with fNCases
 * counting the rows that every column holds. Variables come in through AddVariable, which fills
 * the existing cases with missing or empty values, or through the whole-column adders, where the
 * first column sets the case count and later ones must match it. A borrowed numeric column is read
 * through its span until its first write, when OwnNumbers copies it; Numbers picks the right
 * storage for each read. Reads out of range or of the wrong type give missing or empty values
 * rather than failing.
 */
#include "host/procedure/data/IndependentDataStore.h"

#include <algorithm>

#include "host/math/MCMV.h"
#include "host/procedure/data/VEXA_Case.h"

// The dictionary rules on the name and width first; a column is added only after it accepts, so a
// refusal leaves both unchanged.
int IndependentDataStore::AddVariable(std::string_view name, VEXA_VarType type, int stringWidth) {
  const int column = fDictionary.MakeVariable(name, type, stringWidth);
  if (column < 0) return -1;
  Column values;
  const auto n = static_cast<std::size_t>(fNCases);
  if (type == VEXA_VarType::Numeric) {
    // A store with 3 cases gets a column of three missing values, keeping every column fNCases
    // long.
    values.fvNumbers.assign(n, MCMV::gMissingValue);
  } else {
    values.fvStrings.assign(n, std::string());
  }
  fvColumns.push_back(std::move(values));
  return column;
}

int IndependentDataStore::AddNumericColumn(std::string_view name, std::vector<double> values) {
  const auto n = static_cast<long long>(values.size());
  // The first column of an empty store may have any length, 0 included; once columns exist, 3
  // values against 5 cases is refused before the dictionary is touched.
  if (ColumnCount() > 0 && n != fNCases) return -1;
  const int column = fDictionary.MakeVariable(name, VEXA_VarType::Numeric);
  if (column < 0) return -1;
  fNCases = n;
  fvColumns.push_back(Column{std::move(values), {}});
  return column;
}

int IndependentDataStore::AddStringColumn(std::string_view name, int stringWidth, std::vector<std::string> values) {
  const auto n = static_cast<long long>(values.size());
  if (ColumnCount() > 0 && n != fNCases) return -1;
  // A negative width counts as 0, so then only empty strings pass.
  const auto width = static_cast<std::size_t>(std::max(stringWidth, 0));
  if (std::any_of(values.begin(), values.end(), [width](const std::string& s) { return s.size() > width; }))
    return -1;
  const int column = fDictionary.MakeVariable(name, VEXA_VarType::String, stringWidth);
  if (column < 0) return -1;
  fNCases = n;
  fvColumns.push_back(Column{{}, std::move(values)});
  return column;
}

int IndependentDataStore::AddBorrowedNumericColumn(std::string_view name, std::span<const double> values,
                                                   std::shared_ptr<const void> owner) {
  const auto n = static_cast<long long>(values.size());
  if (ColumnCount() > 0 && n != fNCases) return -1;
  const int column = fDictionary.MakeVariable(name, VEXA_VarType::Numeric);
  if (column < 0) return -1;
  fNCases = n;
  Column borrowed;
  borrowed.fbBorrowed = true;
  // Only the span is kept, not a copy; owner keeps that memory alive for as long as the column
  // stays borrowed.
  borrowed.fBorrowed = values;
  borrowed.fpOwner = std::move(owner);
  fvColumns.push_back(std::move(borrowed));
  return column;
}

void IndependentDataStore::OwnNumbers(Column& column) {
  if (!column.fbBorrowed) return;
  // Copies the values first, then drops the span and the owner, after which the borrowed memory
  // may be freed.
  column.fvNumbers.assign(column.fBorrowed.begin(), column.fBorrowed.end());
  column.fbBorrowed = false;
  column.fBorrowed = {};
  column.fpOwner.reset();
}

bool IndependentDataStore::AddCase(const VEXA_Case& values) {
  // Every check runs before any column grows, so a rejected case leaves all columns the same
  // length.
  if (ColumnCount() == 0 || values.Size() != ColumnCount()) return false;
  for (int c = 0; c < ColumnCount(); ++c) {
    const VEXA_Variable& variable = *fDictionary.GetVariable(c);
    // A string value for a numeric variable, or a number for a string one, rejects the case.
    if (values.IsString(c) == variable.IsNumeric()) return false;
    if (!variable.IsNumeric() &&
        values.GetStringValue(c).size() > static_cast<std::size_t>(variable.GetStringWidth()))
      return false;
  }
  for (int c = 0; c < ColumnCount(); ++c) {
    Column& column = fvColumns[static_cast<std::size_t>(c)];
    if (values.IsString(c)) {
      column.fvStrings.emplace_back(values.GetStringValue(c));
    } else {
      // A borrowed span cannot grow, so the column is copied before the value is appended.
      OwnNumbers(column);
      column.fvNumbers.push_back(values.GetNumericValue(c));
    }
  }
  ++fNCases;
  return true;
}

double IndependentDataStore::GetNumericValue(long long row, int column) const {
  if (!InRange(row, column) || IsStringColumn(column)) return MCMV::gMissingValue;
  return Numbers(fvColumns[static_cast<std::size_t>(column)])[static_cast<std::size_t>(row)];
}

std::string_view IndependentDataStore::GetStringValue(long long row, int column) const {
  if (!InRange(row, column) || !IsStringColumn(column)) return {};
  return fvColumns[static_cast<std::size_t>(column)].fvStrings[static_cast<std::size_t>(row)];
}

bool IndependentDataStore::SetColumnValue(long long row, int column, double value) {
  if (!InRange(row, column) || IsStringColumn(column)) return false;
  Column& numbers = fvColumns[static_cast<std::size_t>(column)];
  // The column is copied first, so borrowed memory is never written.
  OwnNumbers(numbers);
  numbers.fvNumbers[static_cast<std::size_t>(row)] = value;
  return true;
}

bool IndependentDataStore::SetColumnValue(long long row, int column, std::string_view value) {
  if (!InRange(row, column) || !IsStringColumn(column)) return false;
  if (value.size() > static_cast<std::size_t>(fDictionary.GetVariable(column)->GetStringWidth())) return false;
  fvColumns[static_cast<std::size_t>(column)].fvStrings[static_cast<std::size_t>(row)] = std::string(value);
  return true;
}

// The span points into the store's vector or into borrowed memory; it is valid only until the
// column is next written or appended to.
std::span<const double> IndependentDataStore::NumericColumn(int column) const {
  if (column < 0 || column >= ColumnCount() || IsStringColumn(column)) return {};
  return Numbers(fvColumns[static_cast<std::size_t>(column)]);
}

std::span<const std::string> IndependentDataStore::StringColumn(int column) const {
  if (column < 0 || column >= ColumnCount() || !IsStringColumn(column)) return {};
  return fvColumns[static_cast<std::size_t>(column)].fvStrings;
}
