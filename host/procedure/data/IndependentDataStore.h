// A data set held in memory: its dictionary (a VEXA_DataSource: variables,
// formats, labels, value labels, user-missing values, the data set's label)
// and its values, stored by column. A numeric column is a vector of doubles
// (the system-missing value MCMV::gMissingValue where there is no value); a
// string column is a vector of strings, none longer than the variable's width.
//
// The active data set read from a data file is one; a matrix data set built
// case by case (AddCase) before it is written is another. Variables are made
// only through the store, so that every variable has its column and every
// column the same number of cases; the variables' other attributes may be
// changed through GetVariable.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/procedure/data/VEXA_DataSource.h"

class VEXA_Case;

class IndependentDataStore {
 public:
  IndependentDataStore() = default;
  IndependentDataStore(const IndependentDataStore&) = delete;
  IndependentDataStore& operator=(const IndependentDataStore&) = delete;

  const VEXA_DataSource& Dictionary() const { return fDictionary; }
  VEXA_Variable* GetVariable(int column) { return fDictionary.GetVariable(column); }
  const VEXA_Variable* GetVariable(int column) const { return fDictionary.GetVariable(column); }
  int FindVarIndex(std::string_view name) const { return fDictionary.FindVarIndex(name); }
  int ColumnCount() const { return fDictionary.ColumnCount(); }
  long long CaseCount() const { return fNCases; }
  void SetLabel(std::string label) { fDictionary.SetLabel(std::move(label)); }
  const std::string& GetLabel() const { return fDictionary.GetLabel(); }

  // Appends a variable whose value is system-missing (numeric) or empty
  // (string) in every case. Returns its column, or -1 (nothing changed) when
  // the data source refuses the name or the width.
  int AddVariable(std::string_view name, VEXA_VarType type, int stringWidth = 0);
  // Append a whole column. The first column of an empty store sets the
  // number of cases; later ones must have that many values, and strings must
  // fit the width. Returns the column or -1 (nothing changed).
  int AddNumericColumn(std::string_view name, std::vector<double> values);
  int AddStringColumn(std::string_view name, int stringWidth, std::vector<std::string> values);
  // Appends a numeric column read in place: the store reads `values` where
  // they lie for as long as it has the column, and holds `owner`, which keeps
  // that memory alive, until then. The values follow the store's convention
  // (MCMV::gMissingValue where there is none) and must not change while the
  // store reads them. The first write to the column (SetColumnValue, AddCase)
  // copies it into the store. Returns the column or -1, as AddNumericColumn.
  int AddBorrowedNumericColumn(std::string_view name, std::span<const double> values,
                               std::shared_ptr<const void> owner);

  // Appends one case; false (nothing changed) unless the store has variables
  // and the case has one value per column, each of its column's type, strings within the width.
  bool AddCase(const VEXA_Case& values);

  // The value in case `row` of `column`: system-missing (or empty) when the
  // column is of the other type or either index is out of range.
  double GetNumericValue(long long row, int column) const;
  std::string_view GetStringValue(long long row, int column) const;
  // Sets one value; false (nothing changed) for an index out of range, a
  // value of the other type, or a string longer than the variable's width.
  bool SetColumnValue(long long row, int column, double value);
  bool SetColumnValue(long long row, int column, std::string_view value);

  // A whole column (empty for a column of the other type or out of range).
  std::span<const double> NumericColumn(int column) const;
  std::span<const std::string> StringColumn(int column) const;

 private:
  struct Column {
    std::vector<double> fvNumbers;
    std::vector<std::string> fvStrings;
    // A column read in place (AddBorrowedNumericColumn): its values and
    // what keeps them alive; fvNumbers is then unused.
    bool fbBorrowed = false;
    std::span<const double> fBorrowed;
    std::shared_ptr<const void> fpOwner;
  };
  static std::span<const double> Numbers(const Column& column) {
    return column.fbBorrowed ? column.fBorrowed : std::span<const double>(column.fvNumbers);
  }
  // Makes a borrowed column the store's own before it is written.
  static void OwnNumbers(Column& column);
  bool InRange(long long row, int column) const {
    return row >= 0 && row < fNCases && column >= 0 && column < ColumnCount();
  }
  bool IsStringColumn(int column) const { return !fDictionary.GetVariable(column)->IsNumeric(); }

  VEXA_DataSource fDictionary;
  std::vector<Column> fvColumns;
  long long fNCases = 0;
};
